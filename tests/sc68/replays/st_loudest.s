| Atari ST and STE: the loudest sound the machine can make, and a plain
| square. D0:
|   0 the three YM channels (tones and noise off in the mixer, so each plays
|     its level as it is) at volume 15 together for half a second, then at
|     0 for half a second, and so on: a square of 1 Hz over the YM's whole
|     swing, the channels in phase;
|   1 the same, and beside it the STE's DMA sound at full scale in phase
|     with it: a looped stereo frame at 50066 Hz, +127 for 25033 samples,
|     then -128 for as many (one period a second);
|   2 channel A's tone alone at volume 15, period 1250 (100 Hz).
| Play counts its calls at $400.

        .set    FRAME, 0x20000
        .set    HALF, 25033             | samples: half a second at 50066 Hz
        .set    PASSES, 25              | half a second at 50 Hz

        .text
        bra.w   init
        .word   0, 0
        bra.w   play

init:   clr.l   0x400.w
        lea     mode(pc), a0
        move.b  d0, (a0)
        lea     0xff8800, a1
        cmp.b   #2, d0
        bne.s   1f
        move.b  #0, (a1)                | the tone: period 1250 on A
        move.b  #0xe2, 2(a1)
        move.b  #1, (a1)
        move.b  #0x04, 2(a1)
        move.b  #7, (a1)
        move.b  #0x3e, 2(a1)            | tone A on, the rest off
        move.b  #8, (a1)
        move.b  #15, 2(a1)
        rts
1:      move.b  #7, (a1)
        move.b  #0x3f, 2(a1)            | every tone and noise off
        btst    #0, d0
        beq.s   3f
        lea     FRAME, a0               | the DMA frame: high, then low
        move.l  #HALF-1, d1
2:      move.w  #0x7f7f, (a0)+
        dbra    d1, 2b
        move.l  #HALF-1, d1
2:      move.w  #0x8080, (a0)+
        dbra    d1, 2b
        move.b  #3, 0xff8921            | stereo, 50066 Hz
        move.l  #FRAME, d1
        lea     0xff8903, a2
        bsr.s   address
        move.l  #FRAME+4*HALF, d1
        lea     0xff890f, a2
        bsr.s   address
3:      moveq   #15, d1                 | the YM up, then the DMA sound at once
        bsr.s   volumes
        btst    #0, mode(pc)
        beq.s   4f
        move.b  #3, 0xff8901            | play, looped
4:      rts

| D1 into the address register whose high byte is at A2 (high byte first).
address:
        swap    d1
        move.b  d1, (a2)
        swap    d1
        move.w  d1, -(sp)
        move.b  (sp)+, 2(a2)
        move.b  d1, 4(a2)
        rts

| Channels A, B and C at volume D1.
volumes:
        lea     level(pc), a0
        move.b  d1, (a0)
        move.b  #8, 0xff8800
        move.b  d1, 0xff8802
        move.b  #9, 0xff8800
        move.b  d1, 0xff8802
        move.b  #10, 0xff8800
        move.b  d1, 0xff8802
        rts

| Every PASSES calls the YM's channels go from 15 to 0 or back.
play:   movem.l d0-d1/a0, -(sp)
        move.l  0x400.w, d0
        addq.l  #1, 0x400.w
        move.b  mode(pc), d1
        cmp.b   #2, d1
        beq.s   1f
        tst.l   d0
        beq.s   1f
        divu    #PASSES, d0
        swap    d0
        tst.w   d0
        bne.s   1f
        moveq   #15, d1
        sub.b   level(pc), d1
        bsr.s   volumes
1:      movem.l (sp)+, d0-d1/a0
        rts

mode:   .byte   0
level:  .byte   0
        .even
