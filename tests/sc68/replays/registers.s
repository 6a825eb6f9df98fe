| Records what the machine hands the replay: init stores D0, D1, D2 and A0
| at 0x400-0x40F and the stack pointer at 0x410; play counts its calls in the
| long word at 0x414 and keeps the stack pointer it was called with at 0x418.

        .text
        bra.w   init
        .word   0, 0
        bra.w   play

init:   move.l  d0, 0x400.w
        move.l  d1, 0x404.w
        move.l  d2, 0x408.w
        move.l  a0, 0x40c.w
        move.l  sp, 0x410.w
        rts

play:   addq.l  #1, 0x414.w
        move.l  sp, 0x418.w
        rts
