| QUARVELIN replay: a small four-channel synth tracker for the Amiga's Paula.
|
| Plain 68000 code, linked to run at $2D6D0 (see replay.ld):
|   +0  init   D0 = sub-tune (ignored, there is one), A0 = data address (unused:
|              everything is reached PC-relative)
|   +4  stop   silences Paula; later play calls do nothing until the next init
|   +8  play   one replay pass, 50 times a second, forever
| Each entry saves and restores every register it uses.
|
| The song that tunegen builds from song.score follows the code (song.bin,
| pulled in with .incbin); the layout of that blob is described in README.md.
| The work area (variables and the noise block) is .bss behind the song,
| inside the DA block's zero padding: init clears and fills it. Nothing
| outside $2D6D0 .. $2D6D0+8206 is touched except Paula's registers.
|
| Per tick: on the first tick of a row every channel reads its track (notes,
| holds, instrument and effect commands); then every channel runs its
| instrument (wave switch, pitch drop, glide, arpeggio, vibrato, volume
| envelope) and the results go to Paula. A channel that starts a note is
| switched off in DMACON, given its sample pointer and length, and switched on
| again; its waveform is a loop, so Paula repeats it by itself.

        .equ    CUSTOM,   0xdff000
        .equ    DMACON,   0x96
        .equ    INTENA,   0x9a
        .equ    INTREQ,   0x9c
        .equ    ADKCON,   0x9e
        .equ    AUD0,     0xa0
        .equ    AUDLC,    0
        .equ    AUDLEN,   4
        .equ    AUDPER,   6
        .equ    AUDVOL,   8

        .equ    MIN_PERIOD, 124         | fastest DMA fetch rate Paula allows
        .equ    NOISE_BYTES, 2048

| Song header (offsets from the song's first byte; all offsets in the song
| are relative to that byte).
        .equ    S_SPEED,   0            | ticks per row
        .equ    S_ROWS,    2            | rows per bar
        .equ    S_BARS,    4            | number of bars in the order
        .equ    S_LOOP,    6            | bar the order returns to after the last
        .equ    S_ORDER,   8            | offset: per bar 4 x (track byte, transpose byte)
        .equ    S_TRACKS,  10           | offset: word offsets of the tracks
        .equ    S_INSTR,   12           | offset: 32-byte instrument records
        .equ    S_PERIODS, 14           | offset: 96 periods, C-0 .. B-7
        .equ    S_SINE,    16           | offset: 64 signed bytes, one sine cycle
        .equ    S_RATIOS,  18           | offset: 16 words, 65536 * 2^(-k/12)

| Instrument record.
        .equ    I_WAVE1,   0            | w: wave offset ($FFFF: the noise block)
        .equ    I_LEN1,    2            | w: its length in words
        .equ    I_WAVE2,   4            | w: wave after the switch
        .equ    I_LEN2,    6            | w
        .equ    I_SWITCH,  8            | b: tick of the switch to wave 2 (0: none)
        .equ    I_TRANSP,  9            | b: semitones added to every note (signed)
        .equ    I_PEAK,    10           | w: envelope peak, volume * 256
        .equ    I_ATTACK,  12           | w: rise per tick (0: start at the peak)
        .equ    I_DECAY,   14           | w: fall per tick from the peak
        .equ    I_SUSTAIN, 16           | w: level the decay stops at
        .equ    I_RELEASE, 18           | w: fall per tick after a note off
        .equ    I_VDELAY,  20           | b: ticks before the vibrato starts
        .equ    I_VSPEED,  21           | b: vibrato phase step (64 = one cycle)
        .equ    I_VDEPTH,  22           | b: vibrato depth, period * depth / 256
        .equ    I_DROP,    23           | b: pitch drop per tick, period * drop / 256 (signed)
        .equ    I_GLIDE,   24           | b: glide speed, period * glide / 256 per tick

| Track bytes.
|   $00-$5F  note: start it with the track's instrument (one row)
|   $60      note off: release the envelope (one row)
|   $61 n    glide to note n without restarting (one row)
|   $62 xy   arpeggio: semitones x and y above the note (no row)
|   $63 v    channel volume 0..64 (no row)
|   $80-$BF  hold: this row and the next (byte - $80) rows are empty
|   $C0-$FF  choose instrument (byte - $C0) for the following notes (no row)

| Work area.
        .equ    V_PLAYING, 0            | w: 1 between init and stop
        .equ    V_TICK,    2            | w: ticks left in the current row
        .equ    V_ROW,     4            | w: rows left in the current bar
        .equ    V_BAR,     6            | w: next bar of the order
        .equ    V_CHAN,    8            | the four channel records

| Channel record.
        .equ    C_TRACK,   0            | l: read pointer in the bar's track
        .equ    C_WAIT,    4            | w: empty rows still to come
        .equ    C_TRANSP,  6            | w: the bar's transpose for this track
        .equ    C_SELINS,  8            | l: instrument for new notes (0: none yet)
        .equ    C_ARP,     12           | w: arpeggio xy (0: none)
        .equ    C_CHVOL,   14           | w: channel volume 0..64
        .equ    C_INS,     16           | l: instrument of the sounding note (0: silent)
        .equ    C_PER,     20           | w: current period before arpeggio and vibrato
        .equ    C_TARGET,  22           | w: period the glide heads for
        .equ    C_VOL,     24           | w: envelope volume * 256
        .equ    C_STAGE,   26           | w: 0 attack, 1 decay, 2 sustain, 3 release
        .equ    C_AGE,     28           | w: ticks since the note started (stops at $7FFF)
        .equ    C_ARPPH,   30           | w: arpeggio step 0..2
        .equ    C_VIBPH,   32           | w: vibrato phase 0..63
        .equ    C_TRIG,    34           | w: nonzero: restart the channel this tick
        .equ    C_WAVE,    36           | l: sample address for AUDxLC
        .equ    C_WLEN,    40           | w: length in words for AUDxLEN
        .equ    C_OUTPER,  42           | w: period for AUDxPER
        .equ    C_OUTVOL,  44           | w: volume for AUDxVOL
        .equ    C_MASK,    46           | w: the channel's DMACON bit
        .equ    C_REGS,    48           | l: the channel's Paula registers
        .equ    C_SIZE,    52

        .equ    V_SIZE,    V_CHAN+4*C_SIZE

        .text
        .globl  start
start:
        bra.w   init
        bra.w   stop
        bra.w   play

| ---------------------------------------------------------------- init
init:
        movem.l d0-d7/a0-a6,-(sp)
        lea     vars(pc),a4
        movea.l a4,a0
        move.w  #V_SIZE/2-1,d0
1:      clr.w   (a0)+
        dbf     d0,1b

        bsr.w   silence
        lea     CUSTOM,a6
        move.w  #0x00ff,ADKCON(a6)      | no channel modulates another
        move.w  #0x0780,INTENA(a6)      | no audio interrupts
        move.w  #0x0780,INTREQ(a6)

        lea     V_CHAN(a4),a3
        lea     CUSTOM+AUD0,a0
        moveq   #1,d1
        moveq   #3,d6
2:      move.l  a0,C_REGS(a3)
        move.w  d1,C_MASK(a3)
        move.w  #428,C_OUTPER(a3)
        move.w  #64,C_CHVOL(a3)
        lea     16(a0),a0
        add.w   d1,d1
        lea     C_SIZE(a3),a3
        dbf     d6,2b

| The noise block: a 16-bit xorshift generator (shifts 7, 9, 8), low bytes.
        lea     noise(pc),a0
        move.w  #NOISE_BYTES-1,d0
        move.w  #0xace1,d1
3:      move.w  d1,d2
        lsl.w   #7,d2
        eor.w   d2,d1
        move.w  d1,d2
        lsr.w   #8,d2
        lsr.w   #1,d2
        eor.w   d2,d1
        move.w  d1,d2
        lsl.w   #8,d2
        eor.w   d2,d1
        move.b  d1,(a0)+
        dbf     d0,3b

        move.w  #1,V_PLAYING(a4)
        movem.l (sp)+,d0-d7/a0-a6
        rts

| ---------------------------------------------------------------- stop
stop:
        movem.l d0/a0/a4,-(sp)
        lea     vars(pc),a4
        clr.w   V_PLAYING(a4)
        bsr.s   silence
        movem.l (sp)+,d0/a0/a4
        rts

| Audio DMA off and all four volumes 0. Uses d0, a0.
silence:
        lea     CUSTOM,a0
        move.w  #0x000f,DMACON(a0)
        moveq   #0,d0
        move.w  d0,AUD0+AUDVOL(a0)
        move.w  d0,AUD0+16+AUDVOL(a0)
        move.w  d0,AUD0+32+AUDVOL(a0)
        move.w  d0,AUD0+48+AUDVOL(a0)
        rts

| ---------------------------------------------------------------- play
play:
        movem.l d0-d7/a0-a6,-(sp)
        lea     vars(pc),a4
        tst.w   V_PLAYING(a4)
        beq.w   9f
        lea     song(pc),a5

        tst.w   V_TICK(a4)
        bne.s   1f
        bsr.w   next_row
        move.w  S_SPEED(a5),V_TICK(a4)
1:      subq.w  #1,V_TICK(a4)

        moveq   #0,d7                   | DMACON bits of the channels to restart
        lea     V_CHAN(a4),a3
        moveq   #3,d6
2:      bsr.w   update_channel
        lea     C_SIZE(a3),a3
        dbf     d6,2b

        lea     CUSTOM,a6
        tst.w   d7
        beq.s   3f
        move.w  d7,DMACON(a6)           | restarted channels off
3:      lea     V_CHAN(a4),a3
        moveq   #3,d6
4:      movea.l C_REGS(a3),a0
        tst.w   C_TRIG(a3)
        beq.s   5f
        clr.w   C_TRIG(a3)
        move.l  C_WAVE(a3),AUDLC(a0)
        move.w  C_WLEN(a3),AUDLEN(a0)
5:      move.w  C_OUTPER(a3),AUDPER(a0)
        move.w  C_OUTVOL(a3),AUDVOL(a0)
        lea     C_SIZE(a3),a3
        dbf     d6,4b
        tst.w   d7
        beq.s   9f
        ori.w   #0x8200,d7
        move.w  d7,DMACON(a6)           | and on again: they start their new wave
9:      movem.l (sp)+,d0-d7/a0-a6
        rts

| ---------------------------------------------------------------- rows
| The first tick of a row: a new bar when the last one is done, then one row
| of every channel's track. Keeps d7, a4, a5.
next_row:
        tst.w   V_ROW(a4)
        bne.s   1f
        bsr.s   load_bar
1:      subq.w  #1,V_ROW(a4)
        lea     V_CHAN(a4),a3
        moveq   #3,d6
2:      bsr.s   read_row
        lea     C_SIZE(a3),a3
        dbf     d6,2b
        rts

| Points every channel at its track of the next bar of the order; after the
| last bar the order goes on at the loop bar. A new bar starts with no
| arpeggio and channel volume 64.
load_bar:
        move.w  V_BAR(a4),d0
        cmp.w   S_BARS(a5),d0
        blo.s   1f
        move.w  S_LOOP(a5),d0
1:      move.w  d0,d1
        addq.w  #1,d1
        move.w  d1,V_BAR(a4)
        move.w  S_ROWS(a5),V_ROW(a4)
        lsl.w   #3,d0
        add.w   S_ORDER(a5),d0
        lea     0(a5,d0.w),a0
        move.w  S_TRACKS(a5),d2
        lea     V_CHAN(a4),a3
        moveq   #3,d6
2:      moveq   #0,d0
        move.b  (a0)+,d0
        add.w   d0,d0
        add.w   d2,d0
        move.w  0(a5,d0.w),d0
        lea     0(a5,d0.w),a1
        move.l  a1,C_TRACK(a3)
        move.b  (a0)+,d0
        ext.w   d0
        move.w  d0,C_TRANSP(a3)
        clr.w   C_WAIT(a3)
        clr.w   C_ARP(a3)
        move.w  #64,C_CHVOL(a3)
        lea     C_SIZE(a3),a3
        dbf     d6,2b
        rts

| One row of the channel at a3: commands up to and including the byte that
| fills the row. Uses d0-d1, a0-a2.
read_row:
        tst.w   C_WAIT(a3)
        beq.s   1f
        subq.w  #1,C_WAIT(a3)
        rts
1:      movea.l C_TRACK(a3),a0
2:      moveq   #0,d0
        move.b  (a0)+,d0
        bmi.s   5f                      | $80-$FF
        cmpi.b  #0x60,d0
        blo.s   8f                      | a note
        beq.s   4f                      | note off
        cmpi.b  #0x61,d0
        beq.s   7f                      | glide
        cmpi.b  #0x62,d0
        bne.s   3f
        move.b  (a0)+,d0                | arpeggio
        move.w  d0,C_ARP(a3)
        bra.s   2b
3:      cmpi.b  #0x63,d0
        bne.s   9f                      | unknown: an empty row
        move.b  (a0)+,d0                | channel volume
        move.w  d0,C_CHVOL(a3)
        bra.s   2b
4:      move.w  #3,C_STAGE(a3)
        bra.s   9f
5:      cmpi.b  #0xc0,d0
        bhs.s   6f
        andi.w  #0x3f,d0                | hold
        move.w  d0,C_WAIT(a3)
        bra.s   9f
6:      andi.w  #0x3f,d0                | instrument
        lsl.w   #5,d0
        add.w   S_INSTR(a5),d0
        lea     0(a5,d0.w),a1
        move.l  a1,C_SELINS(a3)
        bra.s   2b
7:      move.b  (a0)+,d0                | glide: needs a sounding note
        move.l  C_INS(a3),d1
        beq.s   8f
        movea.l d1,a1
        bsr.s   note_period
        move.w  d0,C_TARGET(a3)
        bra.s   9f
8:      move.l  C_SELINS(a3),d1         | a note: needs an instrument
        beq.s   9f
        movea.l d1,a1
        bsr.s   start_note
9:      move.l  a0,C_TRACK(a3)
        rts

| d0 = note of the track -> d0 = its period, with the bar's and the
| instrument's transpose (a1), clamped to the table. Uses d1.
note_period:
        add.w   C_TRANSP(a3),d0
        move.b  I_TRANSP(a1),d1
        ext.w   d1
        add.w   d1,d0
        bpl.s   1f
        moveq   #0,d0
1:      cmpi.w  #95,d0
        bls.s   2f
        moveq   #95,d0
2:      add.w   d0,d0
        add.w   S_PERIODS(a5),d0
        move.w  0(a5,d0.w),d0
        rts

| Starts note d0 with instrument a1 on the channel at a3. Uses d0-d1, a2.
start_note:
        move.l  a1,C_INS(a3)
        bsr.s   note_period
        move.w  d0,C_PER(a3)
        move.w  d0,C_TARGET(a3)
        clr.w   C_AGE(a3)
        clr.w   C_ARPPH(a3)
        clr.w   C_VIBPH(a3)
        move.w  I_ATTACK(a1),d0
        beq.s   1f
        clr.w   C_STAGE(a3)             | the first tick already sounds one step
        cmp.w   I_PEAK(a1),d0
        blt.s   2f
1:      move.w  I_PEAK(a1),d0
        move.w  #1,C_STAGE(a3)
2:      move.w  d0,C_VOL(a3)
        move.w  I_WAVE1(a1),d0
        move.w  I_LEN1(a1),d1
|       falls through

| Wave d0 (offset, or $FFFF for the noise block), d1 words long, for the
| channel at a3, restarted this tick. Uses a2.
set_wave:
        cmpi.w  #0xffff,d0
        bne.s   1f
        lea     noise(pc),a2
        bra.s   2f
1:      lea     0(a5,d0.w),a2
2:      move.l  a2,C_WAVE(a3)
        move.w  d1,C_WLEN(a3)
        move.w  #1,C_TRIG(a3)
        rts

| ---------------------------------------------------------------- instruments
| One tick of the channel at a3: its period and volume for Paula, and its
| DMACON bit into d7 when it restarts. Uses d0-d3, a1-a2.
update_channel:
        move.l  C_INS(a3),d0
        bne.s   1f
        clr.w   C_OUTVOL(a3)
        rts
1:      movea.l d0,a1

| The wave switch (a drum's click or body before its noise).
        moveq   #0,d0
        move.b  I_SWITCH(a1),d0
        beq.s   2f
        cmp.w   C_AGE(a3),d0
        bne.s   2f
        move.w  I_WAVE2(a1),d0
        move.w  I_LEN2(a1),d1
        bsr.s   set_wave

| The pitch drop, from the second tick on: period grows (or shrinks) by a
| fixed share each tick, so the pitch falls in equal musical steps.
2:      tst.w   C_AGE(a3)
        beq.s   5f
        moveq   #0,d0
        move.b  I_DROP(a1),d0
        beq.s   5f
        moveq   #0,d1
        move.w  C_PER(a3),d1
        move.l  d1,d2
        ext.w   d0
        bmi.s   3f
        mulu    d0,d2
        lsr.l   #8,d2
        add.l   d2,d1
        cmpi.l  #0xffff,d1
        bls.s   4f
        move.l  #0xffff,d1
        bra.s   4f
3:      neg.w   d0
        mulu    d0,d2
        lsr.l   #8,d2
        sub.l   d2,d1
        cmpi.l  #MIN_PERIOD,d1
        bge.s   4f
        moveq   #MIN_PERIOD,d1
4:      move.w  d1,C_PER(a3)
        move.w  d1,C_TARGET(a3)

| The glide towards the target period, by a share of the period each tick.
5:      move.w  C_TARGET(a3),d0
        move.w  C_PER(a3),d1
        cmp.w   d1,d0
        beq.s   9f
        moveq   #0,d2
        move.b  I_GLIDE(a1),d2
        beq.s   8f                      | no glide speed: straight there
        mulu    d1,d2
        lsr.l   #8,d2
        bne.s   6f
        moveq   #1,d2
6:      cmp.w   d1,d0
        bhi.s   7f
        sub.w   d2,d1                   | target below: the pitch rises
        bcs.s   8f
        cmp.w   d0,d1
        bls.s   8f
        bra.s   10f
7:      add.w   d2,d1                   | target above: the pitch falls
        bcs.s   8f
        cmp.w   d0,d1
        bhs.s   8f
        bra.s   10f
8:      move.w  d0,d1
10:     move.w  d1,C_PER(a3)
9:

| The arpeggio: root, +x, +y semitones on successive ticks.
        moveq   #0,d1
        move.w  C_PER(a3),d1
        move.w  C_ARP(a3),d0
        beq.s   14f
        move.w  C_ARPPH(a3),d2
        move.w  d2,d3
        addq.w  #1,d3
        cmpi.w  #3,d3
        blo.s   11f
        moveq   #0,d3
11:     move.w  d3,C_ARPPH(a3)
        tst.w   d2
        beq.s   14f
        subq.w  #1,d2
        bne.s   12f
        lsr.w   #4,d0
        bra.s   13f
12:     andi.w  #15,d0
13:     tst.w   d0
        beq.s   14f
        add.w   d0,d0
        add.w   S_RATIOS(a5),d0
        mulu    0(a5,d0.w),d1
        clr.w   d1
        swap    d1

| The vibrato, after its delay: a sine of the period's share, depth/256.
14:     moveq   #0,d0
        move.b  I_VDEPTH(a1),d0
        beq.s   15f
        moveq   #0,d2
        move.b  I_VDELAY(a1),d2
        cmp.w   C_AGE(a3),d2
        bhi.s   15f
        move.w  C_VIBPH(a3),d2
        moveq   #0,d3
        move.b  I_VSPEED(a1),d3
        add.w   d2,d3
        andi.w  #63,d3
        move.w  d3,C_VIBPH(a3)
        mulu    d1,d0
        lsr.l   #8,d0                   | the depth in period units
        add.w   S_SINE(a5),d2
        move.b  0(a5,d2.w),d3
        ext.w   d3
        muls    d3,d0
        asr.l   #7,d0
        add.l   d0,d1

| Paula's period: no faster than its DMA can fetch.
15:     cmpi.l  #MIN_PERIOD,d1
        bge.s   16f
        moveq   #MIN_PERIOD,d1
16:     cmpi.l  #0xffff,d1
        ble.s   17f
        move.l  #0xffff,d1
17:     move.w  d1,C_OUTPER(a3)

| The volume: envelope times channel volume, then the envelope's next step.
        move.w  C_VOL(a3),d0
        lsr.w   #8,d0
        mulu    C_CHVOL(a3),d0
        lsr.w   #6,d0
        move.w  d0,C_OUTVOL(a3)

        move.w  C_VOL(a3),d0
        move.w  C_STAGE(a3),d2
        bne.s   18f
        add.w   I_ATTACK(a1),d0         | attack
        cmp.w   I_PEAK(a1),d0
        blt.s   21f
        move.w  I_PEAK(a1),d0
        move.w  #1,C_STAGE(a3)
        bra.s   21f
18:     subq.w  #1,d2
        bne.s   19f
        sub.w   I_DECAY(a1),d0          | decay
        cmp.w   I_SUSTAIN(a1),d0
        bgt.s   21f
        move.w  I_SUSTAIN(a1),d0
        move.w  #2,C_STAGE(a3)
        bra.s   21f
19:     subq.w  #1,d2
        beq.s   21f                     | sustain
        sub.w   I_RELEASE(a1),d0        | release
        bgt.s   21f
        moveq   #0,d0
21:     move.w  d0,C_VOL(a3)

        cmpi.w  #0x7fff,C_AGE(a3)
        beq.s   22f
        addq.w  #1,C_AGE(a3)
22:     tst.w   C_TRIG(a3)
        beq.s   23f
        or.w    C_MASK(a3),d7
23:     rts

        .balign 4
code_end:
song:
        .incbin "song.bin"
song_end:

        .bss
        .balign 4
vars:   .skip   V_SIZE
        .balign 4
noise:  .skip   NOISE_BYTES
