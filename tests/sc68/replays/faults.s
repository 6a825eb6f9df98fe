| A replay that runs into a fault of the kind D0 names, in play from its
| third pass on (D0 = 1 to 5) or in init (D0 = 6):
|   1 illegal instruction, 2 address error (a word written at an odd
|   address), 3 privilege violation (user mode, then a write to SR),
|   4 double fault (an odd stack, then an odd read), 5 a play routine that
|   never returns, 6 an address error in init; 7 an illegal instruction in
|   the exit routine.
| Init keeps D0 in the long word at 0x400 and counts play calls at 0x404.

        .text
        bra.w   init
        bra.w   exit
        bra.w   play

init:   move.l  d0, 0x400.w
        clr.l   0x404.w
        cmp.l   #6, d0
        bne.s   1f
        move.w  d0, 0x401.w
1:      rts

play:   addq.l  #1, 0x404.w
        cmp.l   #3, 0x404.w
        blo.s   done
        move.l  0x400.w, d0
        cmp.l   #1, d0
        beq.s   illegal
        cmp.l   #2, d0
        beq.s   odd
        cmp.l   #3, d0
        beq.s   user
        cmp.l   #4, d0
        beq.s   double
        cmp.l   #5, d0
        beq.s   forever
done:   rts

exit:   cmp.l   #7, 0x400.w
        beq.s   illegal
        rts

illegal:
        .word   0x4afc
        rts
odd:    move.w  d0, 0x1001.w
        rts
user:   move.w  #0x0300, sr
        move.w  #0x2300, sr
        rts
double: lea     0x2001.w, a7
        move.w  (a7), d0
        rts
forever:
        bra.s   forever
