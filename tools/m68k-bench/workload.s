| m68k-bench's own workload: the kind of work a music replay routine does,
| repeated for a fixed number of frames. Per frame: a replay pass over four
| voices (pattern and period tables, volume slides, writes to chip registers
| in RAM), a mixing loop (table lookups, MULS, shifts, clipping), block copies
| (MOVEM and MOVE.L), and a checksum (bit operations, rotates, DIVU).
|
| Load the assembled image at 0x1000 and start it in supervisor mode with
| SSP = 0x80000 and PC = 0x1000. It ends by executing STOP #0x2700.
| Rebuild with tools/m68k-bench/assemble.sh (binutils for m68k).
        .equ FRAMES, 20000
        .text
        .globl _start
_start:
        move.l  #FRAMES, %d7
frame:
        bsr     play
        bsr     mix
        bsr     copy
        bsr     checksum
        subq.l  #1, %d7
        bne     frame
        stop    #0x2700

| One replay pass: for each of four voices, step through the pattern, look up
| the period of the note, slide the volume between 0 and 64 and write period
| and volume to the voice's registers.
play:
        movem.l %d0-%d6/%a0-%a4, -(%sp)
        lea     voices, %a0
        lea     periods, %a1
        lea     chip, %a2
        lea     pattern, %a3
        moveq   #3, %d6
voice:  move.w  (%a0), %d0
        addq.w  #1, %d0
        and.w   #63, %d0
        move.w  %d0, (%a0)
        move.b  0(%a3,%d0.w), %d1
        ext.w   %d1
        add.w   %d1, %d1
        move.w  0(%a1,%d1.w), %d2
        move.w  2(%a0), %d3
        add.w   4(%a0), %d3
        bpl.s   1f
        moveq   #0, %d3
        neg.w   4(%a0)
1:      cmp.w   #64, %d3
        ble.s   2f
        moveq   #64, %d3
        neg.w   4(%a0)
2:      move.w  %d3, 2(%a0)
        move.w  %d2, 6(%a2)
        move.w  %d3, 8(%a2)
        addq.l  #8, %a0
        lea     16(%a2), %a2
        dbra    %d6, voice
        movem.l (%sp)+, %d0-%d6/%a0-%a4
        rts

| Mix 64 samples of two waves with their volumes, clip to a byte and store.
mix:
        movem.l %d0-%d5/%a0-%a1, -(%sp)
        lea     wave, %a0
        lea     buffer, %a1
        move.w  phase, %d4
        moveq   #63, %d5
mixone: move.w  %d4, %d0
        lsr.w   #8, %d0
        and.w   #63, %d0
        move.b  0(%a0,%d0.w), %d1
        ext.w   %d1
        muls.w  #48, %d1
        move.b  64(%a0,%d0.w), %d2
        ext.w   %d2
        muls.w  #40, %d2
        add.l   %d2, %d1
        asr.l   #6, %d1
        cmp.w   #127, %d1
        ble.s   3f
        moveq   #127, %d1
3:      cmp.w   #-128, %d1
        bge.s   4f
        moveq   #-128, %d1
4:      move.b  %d1, (%a1)+
        add.w   #0x0123, %d4
        dbra    %d5, mixone
        move.w  %d4, phase
        movem.l (%sp)+, %d0-%d5/%a0-%a1
        rts

| Copy the 64-byte buffer twice: with MOVEM and with MOVE.L (An)+,(An)+.
copy:
        movem.l %d0-%d6/%a0-%a3, -(%sp)
        lea     buffer, %a0
        lea     out, %a1
        movem.l (%a0)+, %d1-%d6/%a2-%a3
        movem.l %d1-%d6/%a2-%a3, (%a1)
        movem.l (%a0)+, %d1-%d6/%a2-%a3
        movem.l %d1-%d6/%a2-%a3, 32(%a1)
        lea     buffer, %a0
        lea     out2, %a1
        moveq   #15, %d0
copyone: move.l (%a0)+, (%a1)+
        dbra    %d0, copyone
        movem.l (%sp)+, %d0-%d6/%a0-%a3
        rts

| A checksum over the copied bytes: rotate, EOR, test and flip bits, and
| reduce it with DIVU.
checksum:
        movem.l %d0-%d3/%a0, -(%sp)
        lea     out, %a0
        move.l  sum, %d1
        moveq   #15, %d0
sumone: move.l  (%a0)+, %d2
        eor.l   %d2, %d1
        rol.l   #3, %d1
        btst    %d0, %d1
        beq.s   5f
        bchg    #7, %d1
5:      bset    %d0, %d2
        add.l   %d2, %d1
        dbra    %d0, sumone
        move.l  %d1, %d3
        and.l   #0x7FFFFF, %d3
        divu.w  #317, %d3
        swap    %d3
        add.w   %d3, %d1
        move.l  %d1, sum
        movem.l (%sp)+, %d0-%d3/%a0
        rts

        .even
phase:  .word   0
sum:    .long   0x12345678
voices: .word   0, 10, 1, 0
        .word   16, 40, -1, 0
        .word   32, 63, 2, 0
        .word   48, 5, -2, 0
periods:
        .word   856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453
        .word   428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226
        .word   214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113
pattern:
        .byte   0, 4, 7, 12, 16, 19, 24, 28, 31, 35, 0, 2, 4, 5, 7, 9
        .byte   11, 12, 14, 16, 17, 19, 21, 23, 24, 26, 28, 29, 31, 33, 35, 34
        .byte   32, 30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2
        .byte   1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31
wave:   .byte   0, 12, 25, 37, 49, 60, 71, 81, 90, 98, 106, 112, 117, 122, 125, 126
        .byte   127, 126, 125, 122, 117, 112, 106, 98, 90, 81, 71, 60, 49, 37, 25, 12
        .byte   0, -12, -25, -37, -49, -60, -71, -81, -90, -98, -106, -112, -117, -122, -125, -126
        .byte   -127, -126, -125, -122, -117, -112, -106, -98, -90, -81, -71, -60, -49, -37, -25, -12
        .byte   -128, -112, -96, -80, -64, -48, -32, -16, 0, 16, 32, 48, 64, 80, 96, 112
        .byte   -128, -112, -96, -80, -64, -48, -32, -16, 0, 16, 32, 48, 64, 80, 96, 112
        .byte   -128, -112, -96, -80, -64, -48, -32, -16, 0, 16, 32, 48, 64, 80, 96, 112
        .byte   -128, -112, -96, -80, -64, -48, -32, -16, 0, 16, 32, 48, 64, 80, 96, 112
        .even
chip:   .space  64
buffer: .space  64
out:    .space  64
out2:   .space  64
