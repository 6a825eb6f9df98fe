| The Atari ST's system software as music needs it, in the ROM at $FC0000:
| the operating system header, the vertical blank and 200 Hz timer handlers,
| the TOS sound-table player (Dosound), the line-A entry, and the GEMDOS,
| BIOS and XBIOS calls that replays make:
|   GEMDOS (trap #1): Super (32), Malloc (72), Mfree (73);
|   BIOS (trap #13):  Setexc (5), Kbshift (11);
|   XBIOS (trap #14): Physbase (2), Logbase (3), Getrez (4), Jdisint (26),
|                     Jenabint (27), Giaccess (28), Offgibit (29), Ongibit (30),
|                     Xbtimer (31), Dosound (32), Vsync (37), Supexec (38),
|                     Locksnd (128), Unlocksnd (129).
| Any other call returns -32 (invalid function). What the calls find in RAM
| (system variables, the cookie jar, the pool Malloc hands out) is placed
| there before a music starts (st_tos_boot.cpp).
|
| Registers: like TOS, the calls may change D0-D2 and A0-A2 and keep the
| others; D0 holds the result.
|
| The addresses in RAM this shares with the C++ (the system variables, this
| ROM's own variables, its entries) come from st_tos_addresses.h, through the
| include st_tos_addresses.inc written from it.
|
| Assembled and linked at $FC0000 into st_tos_rom.cpp by the build target
| `st-tos-update` (cmake/StTosRom.cmake); a test checks that the two agree.

        .equ    ymSelect, 0xff8800
        .equ    ymWrite, 0xff8802
        .equ    mfpIera, 0xfffa07
        .equ    mfpIerb, 0xfffa09
        .equ    mfpIsrb, 0xfffa11
        .equ    mfpTacr, 0xfffa19
        .equ    mfpTbcr, 0xfffa1b
        .equ    mfpTcdcr, 0xfffa1d
        .equ    mfpTadr, 0xfffa1f
        .equ    mfpImrOffset, 12            | IMRA - IERA, IMRB - IERB

        | The system variables, this ROM's own variables and its entries.
        .include "st_tos_addresses.inc"

        .equ    einvfn, -32                 | invalid function
        .equ    esndlocked, -129
        .equ    esndnotlock, -128
        .equ    queueLimit, 16              | vertical blank queue entries looked at, at most
        .equ    soundCommandLimit, 256      | Dosound commands in one blank, at most

        .text
        .globl  osHeader
osHeader:
        bra.w   reset                       | os_entry
        .word   0x0104                      | os_version: TOS 1.04
        .long   reset                       | reseth
        .long   osHeader                    | os_beg
        .long   tosRamEnd                   | os_end: the RAM TOS keeps
        .long   0                           | os_rsv1
        .long   0                           | os_magic
        .long   0x04061989                  | os_date (bcd: 6 April 1989)
        .word   0x0003                      | os_conf: PAL, country 1
        .word   0x1286                      | os_dosdate
        .long   0                           | p_root
        .long   0                           | p_kbshift
        .long   0                           | p_run
        .long   0                           | p_rsv2

| The entries the board's vectors point at, at fixed offsets.
        .org    verticalBlankEntry - romBase
        bra.w   vbl                         | +$40: vertical blank ($70)
        .org    timerCEntry - romBase
        bra.w   timerC                      | +$44: MFP timer C, 200 Hz ($114)
        .org    gemdosEntry - romBase
        bra.w   gemdos                      | +$48: trap #1 ($84)
        .org    biosEntry - romBase
        bra.w   bios                        | +$4C: trap #13 ($B4)
        .org    xbiosEntry - romBase
        bra.w   xbios                       | +$50: trap #14 ($B8)
        .org    lineAEntry - romBase
        bra.w   lineA                       | +$54: line A ($28)

reset:  stop    #0x2700
        bra.s   reset

| ---------------------------------------------------------------- interrupts

| The vertical blank: the frame counters, one step of the sound table, and
| the routines of the vertical blank queue when vblsem allows them.
vbl:    addq.l  #1, frclock.w
        tst.w   vblsem.w
        ble.s   9f
        addq.l  #1, vbclock.w
        movem.l d0-d7/a0-a6, -(sp)
        bsr.w   soundStep
        move.w  nvbls.w, d7
        cmp.w   #queueLimit, d7
        bls.s   1f
        moveq   #queueLimit, d7
1:      move.l  vblQueue.w, d0
        btst    #0, d0
        bne.s   4f
        move.l  d0, a5
        bra.s   3f
2:      move.l  (a5)+, d0
        beq.s   3f
        btst    #0, d0
        bne.s   3f
        move.l  d0, a0
        movem.l d7/a5, -(sp)
        jsr     (a0)
        movem.l (sp)+, d7/a5
3:      dbra    d7, 2b
4:      movem.l (sp)+, d0-d7/a0-a6
9:      rte

| MFP timer C at 200 Hz: the system clock, then the end of the interrupt.
timerC: addq.l  #1, hz200.w
        move.b  #0xdf, mfpIsrb              | clear timer C's in-service bit only
        rte

| One step of the TOS sound table, each vertical blank. Commands:
|   $00-$0F r v   write v into register r
|   $80 v         keep v for command $81
|   $81 r i e     write the kept value into register r and add i to it, once a
|                 blank, until it equals e
|   $82-$FF n     wait n blanks; n = 0 ends the table
soundStep:
        move.l  soundPointer.w, d0
        beq.w   9f
        move.l  d0, a0
        tst.b   soundDelay.w
        beq.s   1f
        subq.b  #1, soundDelay.w
        rts
1:      move.w  #soundCommandLimit-1, d2
2:      moveq   #0, d0
        move.b  (a0)+, d0
        bmi.s   3f
        and.b   #15, d0                     | $00-$7F: a register and its value
        move.b  d0, ymSelect
        move.b  (a0)+, ymWrite
        dbra    d2, 2b
        bra.s   8f
3:      cmp.b   #0x80, d0
        bne.s   4f
        move.b  (a0)+, soundTemp.w
        dbra    d2, 2b
        bra.s   8f
4:      cmp.b   #0x81, d0
        bne.s   6f
        move.b  (a0)+, d0                   | the register
        and.b   #15, d0
        move.b  d0, ymSelect
        move.b  soundTemp.w, ymWrite
        move.b  (a0)+, d1                   | the increment
        add.b   d1, soundTemp.w
        move.b  (a0)+, d1                   | the end value
        cmp.b   soundTemp.w, d1
        bne.s   5f
        dbra    d2, 2b                      | the sweep is done: go on at once
        bra.s   8f
5:      subq.l  #4, a0                      | the same sweep again next blank
        bra.s   8f
6:      move.b  (a0)+, d0                   | $82-$FF: a pause, or the end
        bne.s   7f
        clr.l   soundPointer.w
        rts
7:      subq.b  #1, d0
        move.b  d0, soundDelay.w
8:      move.l  a0, soundPointer.w
9:      rts

| ---------------------------------------------------------------- traps

| A0 := the caller's arguments (after the function number), D0 := the
| function number: the arguments lie on the stack the caller was using.
arguments:
        lea     4+6(sp), a0                 | a supervisor caller: behind our return and its frame
        btst    #5, 4(sp)                   | the S bit of the caller's SR
        bne.s   1f
        move.l  usp, a0
1:      moveq   #0, d0
        move.w  (a0)+, d0
        rts

| GEMDOS, trap #1.
gemdos: bsr.w   arguments
        cmp.w   #0x20, d0
        beq.s   super
        cmp.w   #0x48, d0
        beq.w   malloc
        cmp.w   #0x49, d0
        beq.w   mfree
        moveq   #einvfn, d0
        rte

| Super(stack): from user mode, supervisor mode on `stack` (0: the caller's
| own stack), returning the old supervisor stack; from supervisor mode,
| back to user mode with the caller's stack as the user stack and `stack` as
| the supervisor stack (Super(0) there leaves the mode as it is); Super(1)
| asks: -1 in supervisor mode, 0 in user mode.
super:  move.l  (a0), d1
        cmp.l   #1, d1
        beq.s   superInquire
        btst    #5, (sp)
        bne.s   superLeave
        tst.l   d1
        bne.s   1f
        move.l  usp, a1
        move.l  a1, d1
1:      move.w  (sp)+, d2                   | the caller's SR
        move.l  (sp)+, a1                   | its PC
        move.l  sp, d0                      | the supervisor stack it leaves
        move.l  d1, sp
        or.w    #0x2000, d2
        move.l  a1, -(sp)
        move.w  d2, -(sp)
        rte
superLeave:
        tst.l   d1
        beq.s   superStay
        move.w  (sp)+, d2
        move.l  (sp)+, a1
        move.l  sp, a2
        move.l  a2, usp
        move.l  d1, sp
        and.w   #0xdfff, d2
        move.l  a1, -(sp)
        move.w  d2, -(sp)
        moveq   #0, d0
        rte
superStay:
        lea     6(sp), a1
        move.l  a1, d0
        rte
superInquire:
        moveq   #0, d0
        btst    #5, (sp)
        beq.s   1f
        moveq   #-1, d0
1:      rte

| Malloc(size): a block from the pool, 0 when it is too small; Malloc(-1):
| the size of the largest block.
malloc: move.l  (a0), d1
        move.l  poolEnd.w, d0
        sub.l   poolNext.w, d0
        cmp.l   #-1, d1
        beq.s   2f
        addq.l  #1, d1
        bcs.s   1f
        and.w   #0xfffe, d1
        cmp.l   d0, d1
        bhi.s   1f
        move.l  poolNext.w, d0
        add.l   d1, poolNext.w
        rte
1:      moveq   #0, d0
2:      rte

| Mfree(block): the pool never shrinks; every block is fine to give back.
mfree:  moveq   #0, d0
        rte

| BIOS, trap #13.
bios:   bsr.w   arguments
        cmp.w   #5, d0
        beq.s   setexc
        cmp.w   #11, d0
        beq.s   kbshift
        moveq   #einvfn, d0
        rte

| Setexc(number, vector): the vector at number * 4 (number 0-511: the
| exception vectors and TOS's system vectors behind them), replaced unless
| `vector` is -1; returns the old one.
setexc: moveq   #0, d1
        move.w  (a0)+, d1
        and.w   #0x1ff, d1
        lsl.w   #2, d1
        move.l  d1, a1
        move.l  (a1), d0
        move.l  (a0), d1
        cmp.l   #-1, d1
        beq.s   1f
        move.l  d1, (a1)
1:      rte

| Kbshift(mode): no key is held.
kbshift:
        moveq   #0, d0
        rte

| XBIOS, trap #14: the function number picks an entry of the table.
xbios:  bsr.w   arguments
        lea     xbiosCalls(pc), a1
1:      move.w  (a1)+, d1
        bmi.s   2f
        move.w  (a1)+, d2
        cmp.w   d1, d0
        bne.s   1b
        jmp     xbiosCalls(pc, d2.w)
2:      moveq   #einvfn, d0
        rte

xbiosCalls:
        .word   2, physbase - xbiosCalls
        .word   3, physbase - xbiosCalls
        .word   4, getrez - xbiosCalls
        .word   26, jdisint - xbiosCalls
        .word   27, jenabint - xbiosCalls
        .word   28, giaccess - xbiosCalls
        .word   29, offgibit - xbiosCalls
        .word   30, ongibit - xbiosCalls
        .word   31, xbtimer - xbiosCalls
        .word   32, dosound - xbiosCalls
        .word   37, vsync - xbiosCalls
        .word   38, supexec - xbiosCalls
        .word   128, locksnd - xbiosCalls
        .word   129, unlocksnd - xbiosCalls
        .word   -1

| Physbase(), Logbase(): the screen's address.
physbase:
        move.l  vBasAd.w, d0
        rte

| Getrez(): low resolution.
getrez: moveq   #0, d0
        rte

| Vsync(): waits for the next vertical blank, with interrupts of its level
| let through.
vsync:  move.w  sr, -(sp)
        and.w   #0xf8ff, sr
        or.w    #0x0300, sr
        move.l  frclock.w, d0
1:      cmp.l   frclock.w, d0
        beq.s   1b
        move.w  (sp)+, sr
        rte

| A1 := the enable register of MFP channel `number` (IERA for 8-15, IERB for
| 0-7), D1 := its bit.
mfpChannel:
        move.w  (a0), d1
        and.w   #15, d1
        lea     mfpIerb, a1
        cmp.w   #8, d1
        blo.s   1f
        subq.w  #8, d1
        lea     mfpIera, a1
1:      rts

| Jdisint(number): the channel disabled and masked.
jdisint:
        bsr.s   mfpChannel
        bclr    d1, (a1)
        bclr    d1, mfpImrOffset(a1)
        rte

| Jenabint(number): the channel enabled and unmasked.
jenabint:
        bsr.s   mfpChannel
        bset    d1, (a1)
        bset    d1, mfpImrOffset(a1)
        rte

| Giaccess(data, register): register bit 7 set writes `data` into the
| YM-2149's register (bits 0-3); returns the register as it then reads.
giaccess:
        move.w  (a0)+, d1
        move.w  (a0), d2
        move.w  sr, -(sp)
        or.w    #0x0700, sr
        move.b  d2, d0
        and.b   #15, d0
        move.b  d0, ymSelect
        btst    #7, d2
        beq.s   1f
        move.b  d1, ymWrite
1:      moveq   #0, d0
        move.b  ymSelect, d0
        move.w  (sp)+, sr
        rte

| Offgibit(mask): port A (register 14) ANDed with `mask`.
offgibit:
        move.w  (a0), d1
        move.w  sr, -(sp)
        or.w    #0x0700, sr
        move.b  #14, ymSelect
        move.b  ymSelect, d0
        and.b   d1, d0
        move.b  d0, ymWrite
        move.w  (sp)+, sr
        rte

| Ongibit(mask): port A ORed with `mask`.
ongibit:
        move.w  (a0), d1
        move.w  sr, -(sp)
        or.w    #0x0700, sr
        move.b  #14, ymSelect
        move.b  ymSelect, d0
        or.b    d1, d0
        move.b  d0, ymWrite
        move.w  (sp)+, sr
        rte

| Xbtimer(timer, control, data, vector): MFP timer 0-3 (A-D) stopped, given
| its data and control, its vector installed, its channel enabled and
| unmasked.
xbtimer:
        movem.l d3-d4/a3, -(sp)
        move.w  sr, -(sp)
        or.w    #0x0700, sr
        move.w  (a0)+, d0
        and.w   #3, d0                      | the timer, 0-3 for A-D
        move.w  (a0)+, d1                   | its control
        move.w  (a0)+, d2                   | its data
        move.l  (a0), a3                    | its vector
        mulu    #10, d0
        lea     timerTable(pc, d0.w), a2
        move.w  (a2)+, d3                   | its channel
        move.w  d3, d0
        bsr.s   timerChannelBits
        bclr    d0, (a1)                    | the channel disabled while the timer changes
        lea     mfpTacr, a0
        add.w   (a2)+, a0                   | A0: its control register
        lea     mfpTadr, a1
        add.w   (a2)+, a1                   | A1: its data register
        move.w  (a2)+, d4                   | D4: its bits of the control register
        move.w  (a2), d0                    | D0: their shift
        lsl.b   d0, d1
        and.b   d4, d1                      | D1: the new control bits
        not.b   d4
        and.b   d4, (a0)                    | stopped
        move.b  d2, (a1)                    | the data, into the counter too
        or.b    d1, (a0)                    | started
        move.w  d3, d0
        lsl.w   #2, d0
        lea     0x100.w, a1
        add.w   d0, a1
        move.l  a3, (a1)                    | its vector: $100 + 4 * channel
        move.w  d3, d0
        bsr.s   timerChannelBits
        bset    d0, (a1)
        bset    d0, mfpImrOffset(a1)
        move.w  (sp)+, sr
        movem.l (sp)+, d3-d4/a3
        rte

| A1 := the enable register of channel D0, D0 := its bit.
timerChannelBits:
        lea     mfpIerb, a1
        cmp.w   #8, d0
        blo.s   1f
        subq.w  #8, d0
        lea     mfpIera, a1
1:      rts

| Per timer: its channel, its control and data registers' offsets from TACR
| and TADR, its bits of the control register and their shift.
timerTable:
        .word   13, 0, 0, 0x00ff, 0         | A: TACR, TADR
        .word   8, 2, 2, 0x00ff, 0          | B: TBCR, TBDR
        .word   5, 4, 4, 0x0070, 4          | C: TCDCR bits 4-6, TCDR
        .word   4, 4, 6, 0x0007, 0          | D: TCDCR bits 0-2, TDDR

| Dosound(table): starts the sound table (a negative address starts nothing);
| returns the table playing before, 0 when none.
dosound:
        move.l  soundPointer.w, d0
        move.l  (a0), d1
        bmi.s   1f
        move.l  d1, soundPointer.w
        clr.b   soundDelay.w
1:      rte

| Supexec(routine): the routine called in supervisor mode; returns its D0.
supexec:
        move.l  (a0), a0
        jsr     (a0)
        rte

| Locksnd(): 1, or ESNDLOCKED when locked already.
locksnd:
        tst.b   soundLock.w
        bne.s   1f
        move.b  #1, soundLock.w
        moveq   #1, d0
        rte
1:      move.l  #esndlocked, d0
        rte

| Unlocksnd(): 0, or ESNDNOTLOCK when not locked.
unlocksnd:
        tst.b   soundLock.w
        beq.s   1f
        clr.b   soundLock.w
        moveq   #0, d0
        rte
1:      move.l  #esndnotlock, d0
        rte

| ---------------------------------------------------------------- line A

| Line-A calls: $A000 (initialise) answers with a block of zeros in D0, A0,
| A1 and A2; every call returns behind its opcode and draws nothing.
lineA:  addq.l  #2, 2(sp)
        lea     lineaVariables.w, a0
        move.l  a0, d0
        move.l  a0, a1
        move.l  a0, a2
        rte
