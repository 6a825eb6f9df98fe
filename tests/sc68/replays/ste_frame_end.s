| Atari STE: a chain of DMA sound frames stopped from the frame-end
| interrupt, as replays stop one. Every frame is the same 1200 bytes, mono
| at 12517 Hz (a square of 100 samples a period, 96 ms), looped; timer A in
| event mode interrupts at each frame end (one event each), or with D0 bit 9
| set the GPIP7 interrupt on its rising edge. D0 bits 0-7: K, the frame end
| at which the handler acts (1-255); bit 8 what it does:
|   0 clears only the loop bit (control 3 -> 1): the frame that has just
|     started plays to its end, then the sound stops (K + 1 frames heard);
|   1 writes 0: the sound stops at once (K frames heard).
| The handler counts frame ends at $400 and keeps the control register as it
| reads it after acting at $404; play keeps the control register at $408.

        .set    FRAME, 0x20000
        .set    LENGTH, 1200
        .set    LOUD, 100

        .text
        bra.w   init
        .word   0, 0
        bra.w   play

init:   clr.l   0x400.w
        clr.l   0x404.w
        clr.l   0x408.w
        lea     action(pc), a0
        move.w  d0, (a0)

        lea     FRAME, a0               | the square
        move.w  #LENGTH-1, d4
        moveq   #0, d3                  | samples into the half period
        moveq   #LOUD, d2
1:      move.b  d2, (a0)+
        addq.w  #1, d3
        cmp.w   #50, d3
        bne.s   2f
        moveq   #0, d3
        neg.b   d2
2:      dbra    d4, 1b

        move.b  #0x81, 0xff8921         | mono, 12517 Hz
        move.l  #FRAME, d1
        lea     0xff8903, a1
        bsr.s   address
        move.l  #FRAME+LENGTH, d1
        lea     0xff890f, a1
        bsr.s   address

        btst    #1, action(pc)
        bne.s   1f
        lea     handler(pc), a0
        move.l  a0, 0x134.w             | timer A's vector (VR $48)
        clr.b   0xfffa19
        move.b  #1, 0xfffa1f            | TADR: one event
        move.b  #8, 0xfffa19            | TACR: event count
        bset    #5, 0xfffa07            | IERA
        bset    #5, 0xfffa13            | IMRA
        bra.s   2f
1:      lea     handlerGpip(pc), a0
        move.l  a0, 0x13c.w             | GPIP7's vector
        bset    #7, 0xfffa03            | AER: the rising edge
        bset    #7, 0xfffa07            | IERA
        bset    #7, 0xfffa13            | IMRA
2:      move.b  #3, 0xff8901            | play, looped
        rts

| D1 into the address register whose high byte is at A1 (high byte first).
address:
        swap    d1
        move.b  d1, (a1)
        swap    d1
        move.w  d1, -(sp)
        move.b  (sp)+, 2(a1)
        move.b  d1, 4(a1)
        rts

handlerGpip:
        bsr.s   act
        bclr    #7, 0xfffa0f            | end of interrupt
        rte

handler:
        bsr.s   act
        bclr    #5, 0xfffa0f            | end of interrupt
        rte

act:    addq.l  #1, 0x400.w
        move.l  d0, -(sp)
        move.l  0x400.w, d0
        cmp.b   action+1(pc), d0
        bne.s   2f
        btst    #0, action(pc)
        bne.s   1f
        bclr    #1, 0xff8901            | the loop bit only: 3 -> 1
        bra.s   3f
1:      clr.b   0xff8901                | stop
3:      move.b  0xff8901, 0x407.w
2:      move.l  (sp)+, d0
        rts

play:   move.b  0xff8901, 0x40b.w
        rts

action: .word   0
