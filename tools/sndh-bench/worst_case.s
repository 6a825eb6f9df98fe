| The worst case of an ST music for the library's timing: an SNDH file whose
| replay keeps all four MFP timers busy, each interrupt writing the YM-2149.
|
| - Timer A, delay mode, prescale /4, data 76: 2457600 / 4 / 76 = 8084 Hz; a
|   "SID voice": channel A's volume toggled between 15 and 0.
| - Timer B, delay mode, prescale /4, data 70: 8777 Hz; a "sync buzzer":
|   channel B's fine period stepped through a table.
| - Timer D, delay mode, prescale /4, data 64: 9600 Hz; channel C's volume
|   toggled (a second SID voice).
| - Timer C, delay mode, prescale /4, data 38: 16168 Hz; a digi-drum: a 4-bit
|   sample read from a table into the noise channel's volume (register 10,
|   shared with channel C, as digi-drums do), in place of TOS's 200 Hz.
| - The vertical blank play routine steps the three tone periods, as a
|   tracker's note changes do.
| Timers C and D share their control register ($FFFA1D: C in bits 4-6, D in
| bits 0-2). The vector register is $48: vectors from $40, software end of
| interrupt, so each handler clears its in-service bit (MC68901 data sheet,
| VR and ISRA/ISRB). The handlers save what they use.

        .text
        bra.w   init
        bra.w   exit
        bra.w   play

        .ascii  "SNDH"
        .ascii  "TITL"
        .asciz  "Four timers (worst case)"
        .ascii  "COMM"
        .asciz  "ZR0113 bench"
        .ascii  "YEAR"
        .asciz  "2026"
        .ascii  "##01"
        .byte   0
        .ascii  "!V50"
        .byte   0
        .ascii  "FLAG"
        .asciz  "yabcd"
        .ascii  "HDNS"
        .even

init:   movem.l d0-d7/a0-a6, -(sp)
        move.w  sr, -(sp)
        or.w    #0x0700, sr
        lea     0xffff8800, a0
        move.b  #7, (a0)                | mixer: tones A, B, C on, noise off
        move.b  #0x38, 2(a0)
        moveq   #0, d0
        lea     periods(pc), a1
1:      move.b  d0, (a0)                | periods of the three channels
        move.b  (a1)+, 2(a0)
        addq.b  #1, d0
        cmp.b   #6, d0
        bne.s   1b
        move.b  #8, (a0)
        move.b  #15, 2(a0)
        move.b  #9, (a0)
        move.b  #12, 2(a0)
        move.b  #10, (a0)
        move.b  #0, 2(a0)

        move.b  #15, voiceA.w
        move.b  #13, voiceD.w
        clr.w   buzz.w
        clr.w   drum.w
        move.b  #0x48, 0xfffa17         | VR: vectors from $40, software end of interrupt
        clr.b   0xfffa19                | TACR: stopped
        clr.b   0xfffa1b                | TBCR
        clr.b   0xfffa1d                | TCDCR
        lea     timerA(pc), a1
        move.l  a1, 0x134.w             | $40 + 13: timer A
        lea     timerB(pc), a1
        move.l  a1, 0x120.w             | $40 + 8: timer B
        lea     timerC(pc), a1
        move.l  a1, 0x114.w             | $40 + 5: timer C
        lea     timerD(pc), a1
        move.l  a1, 0x110.w             | $40 + 4: timer D
        move.b  #76, 0xfffa1f           | TADR
        move.b  #70, 0xfffa21           | TBDR
        move.b  #38, 0xfffa23           | TCDR
        move.b  #64, 0xfffa25           | TDDR
        move.b  #1, 0xfffa19            | TACR: delay mode, /4
        move.b  #1, 0xfffa1b            | TBCR: delay mode, /4
        move.b  #0x11, 0xfffa1d         | TCDCR: both delay mode, /4
        or.b    #0x21, 0xfffa07         | IERA: timers A and B
        or.b    #0x21, 0xfffa13         | IMRA
        or.b    #0x30, 0xfffa09         | IERB: timers C and D
        or.b    #0x30, 0xfffa15         | IMRB
        move.w  (sp)+, sr
        movem.l (sp)+, d0-d7/a0-a6
        rts

exit:   clr.b   0xfffa19
        clr.b   0xfffa1b
        clr.b   0xfffa1d
        and.b   #0xde, 0xfffa07
        and.b   #0xcf, 0xfffa09
        lea     0xffff8800, a0
        move.b  #8, (a0)
        clr.b   2(a0)
        move.b  #9, (a0)
        clr.b   2(a0)
        move.b  #10, (a0)
        clr.b   2(a0)
        rts

| Once a frame: the three tone periods step through the note table.
play:   movem.l d0-d1/a0-a1, -(sp)
        lea     0xffff8800, a0
        lea     note(pc), a1
        move.w  (a1), d0
        addq.w  #2, d0
        and.w   #30, d0
        move.w  d0, (a1)
        lea     notes(pc), a1
        move.w  0(a1, d0.w), d1
        move.b  #0, (a0)
        move.b  d1, 2(a0)
        lsr.w   #8, d1
        move.b  #1, (a0)
        move.b  d1, 2(a0)
        move.w  0(a1, d0.w), d1
        lsr.w   #1, d1
        move.b  #4, (a0)
        move.b  d1, 2(a0)
        lsr.w   #8, d1
        move.b  #5, (a0)
        move.b  d1, 2(a0)
        movem.l (sp)+, d0-d1/a0-a1
        rts

| The handlers are as lean as a real driver's: absolute short addresses,
| their state in the last user vectors ($3F0-$3FF, never taken), one data
| register at most.
voiceA = 0x3f0
voiceD = 0x3f1
buzz = 0x3f2
drum = 0x3f4

| Channel A's volume, 15 and 0 in turn.
timerA: eor.b   #15, voiceA.w
        move.b  #8, 0xffff8800.w
        move.b  voiceA.w, 0xffff8802.w
        bclr    #5, 0xfffffa0f.w        | ISRA: timer A served
        rte

| Channel B's fine period through a table of eight.
timerB: move.l  d0, -(sp)
        addq.w  #1, buzz.w
        move.w  buzz.w, d0
        and.w   #7, d0
        move.b  #2, 0xffff8800.w
        move.b  buzzPeriods(pc, d0.w), 0xffff8802.w
        move.l  (sp)+, d0
        bclr    #0, 0xfffffa0f.w        | ISRA: timer B served
        rte

buzzPeriods:
        .byte   0x20, 0x28, 0x30, 0x38, 0x40, 0x38, 0x30, 0x28

| The digi-drum: one 4-bit sample a tick into register 10.
timerC: move.l  d0, -(sp)
        addq.w  #1, drum.w
        move.w  drum.w, d0
        and.w   #255, d0
        move.b  #10, 0xffff8800.w
        move.b  drumSamples(pc, d0.w), 0xffff8802.w
        move.l  (sp)+, d0
        bclr    #5, 0xfffffa11.w        | ISRB: timer C served
        rte

| Channel C's volume, 13 and 0 in turn: a second voice at its own rate.
timerD: eor.b   #13, voiceD.w
        move.b  #9, 0xffff8800.w
        move.b  voiceD.w, 0xffff8802.w
        bclr    #4, 0xfffffa11.w        | ISRB: timer D served
        rte

| A decaying drum: 256 samples of 4 bits, loud to quiet, with a rattle.
drumSamples:
        .rept   16
        .byte   15, 9, 14, 6, 13, 8, 12, 5, 11, 7, 10, 4, 9, 6, 8, 3
        .endr

periods:
        .byte   0x1c, 0x01, 0x7d, 0x01, 0xef, 0x00
notes:  .word   0x1dd, 0x1a9, 0x17b, 0x165, 0x13e, 0x11c, 0x0fd, 0x0ef
        .word   0x0d5, 0x0be, 0x0b3, 0x09f, 0x08e, 0x07f, 0x077, 0x06a

        .even
note:   .word   0
