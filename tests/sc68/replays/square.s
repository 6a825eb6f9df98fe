| A square wave on one Paula channel, by DMA: a block of two words
| (+127 +127 -128 -128) looped for ever, so one cycle of the wave takes
| four samples: 3546895 / (4 * period) Hz.
| D0 at init: bits 0-1 the channel, bits 8-15 the volume, bits 16-31 the period.
| Bit 2 set: the play routine raises the volume by one each pass (from 0,
| wrapping at 64), so the sound tells how many passes were played.

        .text
        bra.w   init            | +0: init
        .word   0, 0
        bra.w   play            | +8: play

init:   lea     0xdff0a0, a1
        move.w  d0, d1
        andi.w  #3, d1
        lsl.w   #4, d1
        adda.w  d1, a1          | a1: the channel's registers
        lea     wave(pc), a0
        move.l  a0, (a1)        | AUDxLC
        move.w  #2, 4(a1)       | AUDxLEN: two words
        move.l  d0, d2
        swap    d2
        move.w  d2, 6(a1)       | AUDxPER
        move.w  d0, d2
        lsr.w   #8, d2
        move.w  d2, 8(a1)       | AUDxVOL
        lea     state(pc), a0
        move.l  a1, (a0)+       | the channel, for play
        move.w  d0, (a0)        | the parameters
        move.w  d0, d1
        andi.w  #3, d1
        move.w  #0x8200, d2     | DMACON: set, master
        bset    d1, d2          | and the channel
        move.w  d2, 0xdff096
        rts

play:   lea     state(pc), a0
        btst    #2, 5(a0)       | ramp the volume?
        beq.s   1f
        movea.l (a0), a1
        move.w  6(a0), d0       | the pass count
        move.w  d0, 8(a1)       | AUDxVOL
        addq.w  #1, d0
        andi.w  #63, d0
        move.w  d0, 6(a0)
1:      rts

        .even
state:  .long   0               | the channel's registers
        .word   0               | the parameters (low word of D0)
        .word   0               | the pass count
wave:   .byte   127, 127, -128, -128
