; The command shell escape: "~/X{command}" runs the command through COMSPEC
; with "/C", in the memory the viewer does not keep.
cpu 8086
bits 16
%include "layout.inc"

extern CopyBracedText, BiosScroll, PlaceCursor, SetCursor
extern tildoc_program_segment
global RunShellCommand

switch_length equ 3
shell_attribute equ 1Fh
name_length equ 8
; An environment block is at most 32 KiB; a block without its end stops here.
environment_limit equ 8000h

section .rodata
comspec_name:
        db "COMSPEC="

section .text
; SI is just past the "X". AL is the scan code of the key that answered the
; wait after the command; without a brace nothing runs, nothing is shown, and
; it is 0.
RunShellCommand:
        call ShrinkMemory
        lodsb
        cmp al, '{'
        jne .nothing
        call BuildTail
        mov ax, 0700h
        mov bx, shell_attribute << 8
        xor cx, cx
        mov dx, (footer_row << 8) | (screen_columns - 1)
        call BiosScroll
        ; The direct path moves no hardware cursor, so the BIOS places it too:
        ; the command's output starts at the top left either way.
        xor dx, dx
        call PlaceCursor
        xor dx, dx
        call SetCursor
        ; After each offset of the parameter block: the tail, then the two file
        ; control blocks.
        mov ax, ds
        mov [exec_block + 4], ax
        mov [exec_block + 8], ax
        mov [exec_block + 12], ax
        ; Without COMSPEC nothing runs; the message and the wait follow as
        ; after a failed execution.
        call FindComspec
        jnc .message
        call Execute
.message:
        mov dx, press_any_key_message
        mov ax, 0900h
        int 21h
        ; The key answers the document's command, not the reader's steering:
        ; the loop watch goes on, and the key is the one it takes once it
        ; sees a loop.
        xor ah, ah
        int 16h
        mov al, ah
        ret
.nothing:
        xor al, al
        ret

; The block keeps the PSP and the whole image, the stack and every field
; included, rounded up to a paragraph, and the code segment that follows
; it; the command gets the rest.
ShrinkMemory:
        mov ax, [line_count]
        xor dx, dx
        shl ax, 1
        rcl dx, 1
        add ax, [document_length]
        adc dx, 0
        add ax, document_start + 15
        adc dx, 0
        mov cx, 4
.paragraphs:
        shr dx, 1
        rcr ax, 1
        loop .paragraphs
        add ax, [code_paragraphs]
        mov bx, ax
        mov ax, 4A00h
        int 21h
        ret

; "/C ", the command text and a CR; the count byte leaves out the CR.
BuildTail:
        mov word [command_tail + 1], '/C'
        mov byte [command_tail + 3], ' '
        mov di, command_tail + 1 + switch_length
        mov cl, most_command_text
        call CopyBracedText
        mov byte [di], 0Dh
        add al, switch_length
        mov [command_tail], al
        ret

; CF set when the environment block has COMSPEC, DI the offset of its value.
FindComspec:
        mov es, [psp_environment_segment]
        xor di, di
.variable:
        cmp di, environment_limit
        jae .none
        cmp byte [es:di], 0
        je .none
        push di
        mov si, comspec_name
        mov cx, name_length
        repe cmpsb
        pop ax
        je .found
        mov di, ax
.skip:
        cmp di, environment_limit
        jae .next
        cmp byte [es:di], 0
        je .next
        inc di
        jmp .skip
.next:
        inc di
        jmp .variable
.none:
        clc
        jmp .restore
.found:
        stc
.restore:
        push ds
        pop es
        ret

; DOS EXEC of the program at environment:DI. DOS keeps only CS:IP: SS:SP go
; to the save area of the image, DS comes back from the word the code's entry
; stored.
Execute:
        mov dx, di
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
        ret
