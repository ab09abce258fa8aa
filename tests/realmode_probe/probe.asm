; The service probe as a DOS program: every BIOS and DOS service called as
; probe.cpp calls them on the host, with the registers the viewer's own
; assembly uses, so that a test can compare everything the PC saw.
cpu 8086
bits 16
%include "layout.inc"

global ViewerMain
extern tildoc_program_segment

all_services equ 'A'
write_document equ 'D'
write_code equ 'C'
read_far equ 'U'
shrink_block equ 'R'
bad_interrupt equ 'I'
exit_code equ 7

section .rodata
tail_text:
        db "/C echo probe"
tail_length equ $ - tail_text
comspec_name:
        db "COMSPEC=", 0

section .bss
mode:
        resb 1
handle:
        resw 1
written:
        resw 1

section .text
; The text after the call, up to its NUL, teletyped; execution goes on
; after the NUL.
%macro print 1
        call Print
        db %1, 0
%endmacro

Print:
        pop si
.character:
        cs lodsb
        test al, al
        jz .done
        call Teletype
        jmp .character
.done:
        jmp si

Teletype:
        mov ah, 0Eh
        xor bx, bx
        int 10h
        ret

; AX in CX hexadecimal digits, the highest first.
PrintHex:
        shl cx, 1
        shl cx, 1
.digit:
        sub cx, 4
        jb .done
        push ax
        shr ax, cl
        and al, 0Fh
        add al, '0'
        cmp al, '9'
        jbe .shown
        add al, 'A' - '9' - 1
.shown:
        push cx
        call Teletype
        pop cx
        pop ax
        jmp .digit
.done:
        ret

; "+" when CF is clear, else "-".
PrintResult:
        mov al, '+'
        jnc .shown
        mov al, '-'
.shown:
        jmp Teletype

; The key in AX when ZF is clear, else "--".
PrintKey:
        jnz PrintKeyCode
        print "--"
        ret
PrintKeyCode:
        mov cx, 4
        jmp PrintHex

SetCursor:
        mov ah, 02h
        xor bx, bx
        int 10h
        ret

ReadCursor:
        mov ah, 03h
        xor bx, bx
        int 10h
        ret

; AX the service and lines, BH the attribute, CX and DX the window.
Scroll:
        push bp
        int 10h
        pop bp
        ret

ViewerMain:
        mov ah, 0Fh
        int 10h
        mov [mode], al
        mov al, [document_start]
        cmp al, all_services
        je .all
        call Fault
        mov ax, 4C01h
        int 21h
.all:
        mov dx, 0200h
        call SetCursor
        print "M"
        mov al, [mode]
        xor ah, ah
        mov cx, 2
        call PrintHex
        mov dx, 0305h
        call SetCursor
        call ReadCursor
        push dx
        print " C"
        pop ax
        mov cx, 4
        call PrintHex
        mov dx, 040Ah
        call SetCursor
        mov ax, 0900h | '*'
        mov bx, 4Eh
        mov cx, 5
        int 10h
        ; One cell placed and written, the cursor left on it.
        mov dx, 0414h
        mov cx, 5A00h | '#'
        mov ah, 02h
        xor bx, bx
        int 10h
        mov al, cl
        mov bl, ch
        mov ah, 09h
        mov cx, 1
        int 10h
        call ReadCursor
        push dx
        mov dx, 0416h
        call SetCursor
        print " C"
        pop ax
        mov cx, 4
        call PrintHex
        mov dx, 0500h
        call SetCursor
        print "row five"
        mov dx, 0600h
        call SetCursor
        print "row six"
        mov ax, 0601h
        mov bx, 1F00h
        mov cx, 0500h
        mov dx, 074Fh
        call Scroll
        mov ax, 0701h
        mov bx, 2F00h
        mov cx, 0602h
        mov dx, 0828h
        call Scroll
        mov ax, 0600h
        mov bx, 3F00h
        mov cx, 1446h
        mov dx, 164Fh
        call Scroll
        mov dx, 0A00h
        call SetCursor
        print "K"
        mov ah, 01h
        int 16h
        call PrintKey
        print " "
        xor ah, ah
        int 16h
        call PrintKeyCode
        print " "
        xor ah, ah
        int 16h
        call PrintKeyCode
        print " "
        mov ah, 01h
        int 16h
        call PrintKey
        xor ah, ah
        int 1Ah
        push dx
        push cx
        print " T"
        pop ax
        mov cx, 4
        call PrintHex
        pop ax
        mov cx, 4
        call PrintHex
        mov dx, colour_status_port
        cmp byte [mode], mono_mode
        jne .port
        mov dx, mono_status_port
.port:
        push dx
        print " P"
        pop dx
        in al, dx
        push dx
        mov cx, 2
        call PrintHex
        pop dx
        in al, dx
        mov cx, 2
        call PrintHex
        mov ax, colour_frame_segment
        cmp byte [mode], mono_mode
        jne .frame
        mov ax, mono_frame_segment
.frame:
        cli
        mov es, ax
        mov word [es:(12 * 80 + 3) * 2], 2F41h
        push ds
        pop es
        sti
        mov dx, 0D00h
        call SetCursor
        mov dx, press_any_key_message
        mov ax, 0900h
        int 21h
        mov dx, 1000h
        call SetCursor
        call Files
        mov dx, 1100h
        call SetCursor
        print " R"
        mov bx, 2000h
        mov ax, 4A00h
        int 21h
        call PrintResult
        mov ax, 4000h
        mov es, ax
        mov bx, 10h
        mov ax, 4A00h
        int 21h
        push ds
        pop es
        call PrintResult
        call Execute
        print " E"
        mov ax, 4C00h | exit_code
        int 21h

; The document's second line, NUL-terminated, in file_field's cells.
FileName:
        mov si, document_start
.first_line:
        lodsb
        cmp al, 0Ah
        jne .first_line
        mov di, file_field + 1
        xor cx, cx
.name:
        lodsb
        cmp al, 0Dh
        je .named
        cmp cx, file_field_capacity
        jae .named
        stosb
        inc cx
        jmp .name
.named:
        mov byte [di], 0
        ret

Files:
        call FileName
        print " F"
        mov dx, file_field + 1
        xor cx, cx
        mov ax, 3C00h
        int 21h
        jc .not_created
        mov [handle], ax
        mov cx, 4
        call PrintHex
        mov bx, [handle]
        mov cx, [document_length]
        mov dx, document_start
        mov ax, 4000h
        int 21h
        jc .not_written
        mov [written], ax
.not_written:
        call PrintResult
        mov ax, [written]
        mov cx, 4
        call PrintHex
        mov bx, [handle]
        mov ax, 3E00h
        int 21h
        jmp .open
.not_created:
        print "-"
.open:
        ; Opened again, its first bytes are overwritten.
        print " O"
        mov dx, file_field + 1
        mov ax, 3D02h
        int 21h
        jc .not_opened
        mov [handle], ax
        mov cx, 4
        call PrintHex
        mov bx, [handle]
        mov cx, 3
        mov dx, scan_table
        mov ax, 4000h
        int 21h
        jc .short_write
        mov [written], ax
.short_write:
        mov ax, [written]
        mov cx, 4
        call PrintHex
        mov bx, [handle]
        mov ax, 3E00h
        int 21h
        jmp .none
.not_opened:
        print "-"
.none:
        ; An empty name is refused, and so is a write to a closed handle.
        print " N"
        mov byte [file_field + 1], 0
        mov dx, file_field + 1
        xor cx, cx
        mov ax, 3C00h
        int 21h
        jc .created
        mov [handle], ax
.created:
        call PrintResult
        mov dx, file_field + 1
        mov ax, 3D02h
        int 21h
        jc .reopened
        mov [handle], ax
.reopened:
        call PrintResult
        mov bx, [handle]
        mov cx, 1
        mov dx, document_start
        mov ax, 4000h
        int 21h
        jmp PrintResult

; DI = the offset of COMSPEC's value in the environment block at ES, 0 when
; it has none.
FindComspec:
        xor di, di
.variable:
        cmp byte [es:di], 0
        je .none
        mov si, comspec_name
        mov bx, di
.compare:
        lodsb
        test al, al
        jz .found
        cmp al, [es:bx]
        jne .skip
        inc bx
        jmp .compare
.skip:
        cmp byte [es:di], 0
        je .next
        inc di
        jmp .skip
.next:
        inc di
        jmp .variable
.found:
        mov di, bx
        ret
.none:
        xor di, di
        ret

Execute:
        mov ax, ds
        mov [exec_block + 4], ax
        mov [exec_block + 8], ax
        mov [exec_block + 12], ax
        mov si, tail_text
        mov di, command_tail + 1
        mov cx, tail_length
        rep movsb
        mov byte [di], 0Dh
        mov byte [command_tail], tail_length
        mov es, [psp_environment_segment]
        call FindComspec
        push ds
        pop es
        push di
        print " X"
        pop ax
        push ax
        mov cx, 4
        call PrintHex
        pop dx
        mov bx, exec_block
        mov cx, [psp_environment_segment]
        mov [saved_stack_segment], ss
        mov [saved_stack_pointer], sp
        mov ax, 4B00h
        mov ds, cx
        int 21h
        mov bx, [cs:tildoc_program_segment]
        mov ds, bx
        mov es, bx
        mov ss, [saved_stack_segment]
        mov sp, [saved_stack_pointer]
        cld
        call PrintResult
        ; Back from the child: the data, the stack and the calls must all work.
        print " back "
        mov ax, [line_count]
        mov cx, 4
        jmp PrintHex

; The mistakes that the emulated CPU must stop.
Fault:
        cmp al, write_document
        jne .not_document
        mov byte [document_start + 1], 'x'
        ret
.not_document:
        cmp al, write_code
        jne .not_code
        mov byte [cs:0], 90h
        ret
.not_code:
        cmp al, read_far
        jne .not_far
        mov ax, 5000h
        mov es, ax
        mov al, [es:0]
        push ds
        pop es
        jmp Teletype
.not_far:
        cmp al, shrink_block
        jne .not_shrink
        ; Down to 4 KiB, less than the data template: the code after it is
        ; given away whatever its size, and a whole page of it at least (the
        ; emulated CPU frees memory by pages), so the next fetch stops the run.
        mov bx, 0100h
        mov ax, 4A00h
        int 21h
        print "still running"
        ret
.not_shrink:
        cmp al, bad_interrupt
        jne .done
        int 13h
.done:
        ret
