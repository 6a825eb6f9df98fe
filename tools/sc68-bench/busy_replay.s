| A busy four-channel Paula replay, in the manner of a tracker replay, for
| the benchmark: six passes a row; on each row every channel starts a new
| note with three chances in four (a pseudo-random note of three octaves of
| tracker periods, 856 to 113, on one of four looped 64-byte instruments),
| restarted the tracker way: DMA off, pointers, DMA on, a wait of five raster
| lines, then the loop pointers. Every pass each channel slides its volume
| down and runs a vibrato.

        .text
        bra.w   init
        .word   0, 0
        bra.w   play

        .set    ROW_PASSES, 6
        .set    TICK, 0         | passes into the row
        .set    SEED, 2         | the random generator
        .set    CHANNELS, 4     | four records of 16 bytes:
        .set    C_VOL, 0        |   volume
        .set    C_VIB, 2        |   vibrato phase
        .set    C_BASE, 4       |   the note's period
        .set    C_SAMPLE, 6     |   the instrument's address

init:   lea     samples(pc), a0
        moveq   #-128, d0       | saw
        moveq   #63, d1
1:      move.b  d0, (a0)+
        addq.b  #4, d0
        dbf     d1, 1b
        moveq   #31, d1         | square
2:      move.b  #100, (a0)+
        dbf     d1, 2b
        moveq   #31, d1
3:      move.b  #-100, (a0)+
        dbf     d1, 3b
        moveq   #-128, d0       | triangle
        moveq   #31, d1
4:      move.b  d0, (a0)+
        addq.b  #8, d0
        dbf     d1, 4b
        moveq   #127, d0
        moveq   #31, d1
5:      move.b  d0, (a0)+
        subq.b  #8, d0
        dbf     d1, 5b
        move.w  #0xace1, d0     | noise
        moveq   #63, d1
6:      lsr.w   #1, d0
        bcc.s   7f
        eori.w  #0xb400, d0
7:      move.b  d0, (a0)+
        dbf     d1, 6b
        lea     vars(pc), a5
        move.w  #ROW_PASSES - 1, TICK(a5)
        move.w  #0xace1, SEED(a5)
        move.w  #0x000f, 0xdff096   | DMACON: channels off
        rts

play:   movem.l d0-d7/a0-a6, -(sp)
        lea     vars(pc), a5
        lea     0xdff000, a6
        addq.w  #1, TICK(a5)
        cmpi.w  #ROW_PASSES, TICK(a5)
        blt.s   effects
        clr.w   TICK(a5)
        bsr     row
effects:
        lea     CHANNELS(a5), a4
        lea     0xa0(a6), a3
        lea     sine(pc), a2
        moveq   #3, d7
1:      move.w  C_VIB(a4), d0
        addq.w  #3, d0
        andi.w  #31, d0
        move.w  d0, C_VIB(a4)
        move.b  0(a2, d0.w), d1
        ext.w   d1
        asr.w   #3, d1
        add.w   C_BASE(a4), d1
        move.w  d1, 6(a3)       | AUDxPER
        move.w  C_VOL(a4), d0
        subq.w  #1, d0
        bpl.s   2f
        moveq   #0, d0
2:      move.w  d0, C_VOL(a4)
        move.w  d0, 8(a3)       | AUDxVOL
        lea     16(a4), a4
        lea     16(a3), a3
        dbf     d7, 1b
        movem.l (sp)+, d0-d7/a0-a6
        rts

row:    moveq   #0, d6          | DMA bits of the notes started
        lea     CHANNELS(a5), a4
        lea     0xa0(a6), a3
        moveq   #0, d7          | the channel
1:      bsr     random
        move.w  d0, d1
        andi.w  #3, d1
        beq.s   3f              | no note here
        move.w  d0, d1
        lsr.w   #2, d1
        andi.l  #0xffff, d1
        divu    #36, d1
        swap    d1              | the note: 0 .. 35
        add.w   d1, d1
        lea     periods(pc), a0
        move.w  0(a0, d1.w), C_BASE(a4)
        move.w  d0, d1          | the instrument
        lsr.w   #8, d1
        andi.w  #3, d1
        lsl.w   #6, d1
        lea     samples(pc), a0
        adda.w  d1, a0
        move.l  a0, C_SAMPLE(a4)
        move.w  #64, C_VOL(a4)
        moveq   #0, d1
        bset    d7, d1
        move.w  d1, 0x96(a6)    | DMACON: this channel off
        or.w    d1, d6
        move.l  a0, (a3)        | AUDxLC
        move.w  #32, 4(a3)      | AUDxLEN: the whole instrument
        move.w  C_BASE(a4), 6(a3)
3:      lea     16(a4), a4
        lea     16(a3), a3
        addq.w  #1, d7
        cmpi.w  #4, d7
        blt.s   1b
        tst.w   d6
        beq.s   9f
        ori.w   #0x8200, d6
        move.w  d6, 0x96(a6)    | DMACON: the new notes on
        move.b  6(a6), d0       | VHPOSR: wait five lines
4:      move.b  6(a6), d1
        sub.b   d0, d1
        cmpi.b  #5, d1
        bcs.s   4b
        lea     CHANNELS(a5), a4
        lea     0xa0(a6), a3
        moveq   #3, d7
5:      movea.l C_SAMPLE(a4), a0
        move.l  a0, d0
        beq.s   6f              | no note yet on this channel
        lea     32(a0), a0      | loop the instrument's second half
        move.l  a0, (a3)
        move.w  #16, 4(a3)
6:      lea     16(a4), a4
        lea     16(a3), a3
        dbf     d7, 5b
9:      rts

random: move.w  SEED(a5), d0    | eight steps of a 16-bit Galois LFSR
        moveq   #7, d2
1:      lsr.w   #1, d0
        bcc.s   2f
        eori.w  #0xb400, d0
2:      dbf     d2, 1b
        move.w  d0, SEED(a5)
        rts

periods:
        .word   856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453
        .word   428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226
        .word   214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113
sine:   .byte   0, 25, 49, 71, 90, 106, 117, 125, 127, 125, 117, 106, 90, 71, 49, 25
        .byte   0, -25, -49, -71, -90, -106, -117, -125, -127, -125, -117, -106, -90, -71, -49, -25
        .even
vars:   .space  4 + 4 * 16
samples:
        .space  256
