/* The font that text is drawn with where the system offers none (a player's
   desktop without fontconfig's configuration), carried in the player. */
        .section .rodata
        .global kestrel_fallback_font
        .global kestrel_fallback_font_end
        .balign 16
kestrel_fallback_font:
        .incbin KESTREL_FALLBACK_FONT
kestrel_fallback_font_end:
        .section .note.GNU-stack,"",@progbits
