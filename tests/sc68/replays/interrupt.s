| Paula's audio interrupt: channel 0 loops a block of 16 words at period 200
| with its interrupt enabled (level 4, vector 0x70). The handler counts the
| interrupts in the long word at 0x400 and acknowledges them. Play does nothing.

        .text
        bra.w   init
        .word   0, 0
        bra.w   play

init:   lea     handler(pc), a0
        move.l  a0, 0x70.w
        clr.l   0x400.w
        lea     wave(pc), a0
        move.l  a0, 0xdff0a0    | AUD0LC
        move.w  #16, 0xdff0a4   | AUD0LEN: 16 words
        move.w  #200, 0xdff0a6  | AUD0PER
        move.w  #64, 0xdff0a8   | AUD0VOL
        move.w  #0x7fff, 0xdff09c  | INTREQ: clear all
        move.w  #0xc080, 0xdff09a  | INTENA: set master and AUD0
        move.w  #0x8201, 0xdff096  | DMACON: set master and AUD0
play:   rts

handler:
        addq.l  #1, 0x400.w
        move.w  #0x0080, 0xdff09c  | INTREQ: clear AUD0
        rte

        .even
wave:   .byte   0, 20, 40, 60, 80, 100, 120, 100, 80, 60, 40, 20, 0, -20, -40, -60
        .byte   -80, -100, -120, -100, -80, -60, -40, -20, 0, 0, 0, 0, 0, 0, 0, 0
