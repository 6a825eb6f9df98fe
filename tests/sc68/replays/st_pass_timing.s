| Atari ST: where replay passes meet the vertical blank. Init puts a vertical
| blank handler of its own before TOS's: it counts the blanks at $400 and
| takes about 2000 cycles before it goes on to TOS's. Play writes the YM's
| mixer first thing, 24 cycles in (the write a pass's timing is read from;
| the pass may find the processor inside an instruction of up to about 150
| cycles, which ends first, as on the machine) and, on its
| first call, keeps its status register at $404 and the MFP's in-service
| registers A and B at $406 and $407.

        .text
        bra.w   init
        .word   0, 0
        bra.w   play

init:   clr.l   0x400.w
        move.w  #-1, 0x404.w
        lea     tosVbl(pc), a0
        move.l  0x70.w, (a0)
        lea     vbl(pc), a0
        move.l  a0, 0x70.w
        rts

play:   move.l  #0x07003f00, 0xff8800  | select the mixer, write $3F: one instruction
        tst.w   0x404.w
        bpl.s   1f
        move.w  sr, 0x404.w
        move.b  0xfffa0f, 0x406.w       | ISRA
        move.b  0xfffa11, 0x407.w       | ISRB
1:      rts

vbl:    addq.l  #1, 0x400.w
        move.l  d0, -(sp)
        move.w  #200, d0
1:      dbra    d0, 1b                  | 10 cycles a turn
        move.l  (sp)+, d0
        move.l  tosVbl(pc), -(sp)
        rts

tosVbl: .long   0
