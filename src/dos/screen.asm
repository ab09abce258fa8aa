; The output path, the title and footer rows, and the text window. Rows and
; columns travel as the BIOS takes them: the row in DH, the column in DL.
cpu 8086
bits 16
%include "layout.inc"

global SetCursor, BiosScroll, PlaceCursor, PutCellAt, DrawHeader, DrawFooter
global RefreshStatus, ClearTextWindow, ScrollWindowUp, ScrollWindowDown

section .text
; BIOS 02h on page 0. Keeps every register but AX and BX.
SetCursor:
        mov ah, 02h
        xor bx, bx
        int 10h
        ret

; BIOS 06h or 07h (AH) with AL lines, BH the attribute and CX, DX the
; window. Some BIOSes lose BP, SI and DI here, so they are kept.
BiosScroll:
        push bp
        push si
        push di
        int 10h
        pop di
        pop si
        pop bp
        ret

; AX = the frame buffer offset of the cell at DH, DL.
CellOffset:
        mov al, screen_columns
        mul dh
        add al, dl
        adc ah, 0
        shl ax, 1
        ret

PlaceCursor:
        cmp byte [direct_video], 1
        jne SetCursor
        call CellOffset
        mov [video_offset], ax
        ret

; CX is the cell: its attribute in CH, its character in CL. The cursor is
; left on it. Keeps DX, SI and BP.
PutCellAt:
        cmp byte [direct_video], 1
        je .direct
        ; Both services in one sequence: the cursor, then the cell once.
        mov ah, 02h
        xor bx, bx
        int 10h
        mov al, cl
        mov bl, ch
        mov ah, 09h
        mov cx, 1
        int 10h
        ret
.direct:
        call CellOffset
        mov [video_offset], ax
        mov di, ax
        push dx
        ; The store falls inside a horizontal retrace, so it never shows as snow.
        mov dx, [status_port]
.in_retrace:
        in al, dx
        test al, 1
        jnz .in_retrace
        cli
.before_retrace:
        in al, dx
        test al, 1
        jz .before_retrace
        mov es, [video_segment]
        mov [es:di], cx
        push ds
        pop es
        sti
        pop dx
        ret

; The 80 cells of row DH from the text at BX, in the frame's colour. Keeps
; SI, which a command drawing a row is reading from.
PutFrameRow:
        push si
        mov si, bx
        xor dl, dl
.cell:
        mov cl, [si]
        mov ch, frame_attribute
        call PutCellAt
        inc si
        inc dx
        cmp dl, screen_columns
        jb .cell
        pop si
        ret

DrawHeader:
        mov dh, title_row
        mov bx, header_text
        call PutFrameRow
        jmp PlaceCursor

DrawFooter:
        mov dx, last_text_row << 8
        call SetCursor
        mov dh, footer_row
        mov bx, footer_text
        jmp PutFrameRow

; The decimal digits of AX, CX of them, leftwards from DI.
WriteDigits:
        mov bx, 10
.digit:
        xor dx, dx
        div bx
        add dl, '0'
        mov [di], dl
        dec di
        loop .digit
        ret

RefreshStatus:
        mov ax, [top_line]
        inc ax
        mov di, footer_row_digits + 3
        mov cx, 4
        call WriteDigits
        mov ax, [column_offset]
        inc ax
        mov di, footer_column_digits + 2
        mov cx, 3
        call WriteDigits
        jmp DrawFooter

ClearTextWindow:
        mov ax, 0700h
        call ScrollWindow
        jmp DrawHeader

ScrollWindowUp:
        mov ax, 0601h
        jmp ScrollWindow

ScrollWindowDown:
        mov ax, 0701h
; Rows 1 to 23, all columns, in the text colour.
ScrollWindow:
        mov bh, [text_attribute]
        xor bl, bl
        mov cx, first_text_row << 8
        mov dx, (last_text_row << 8) | (screen_columns - 1)
        jmp BiosScroll
