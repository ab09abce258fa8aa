#!/usr/bin/env python3
"""Writes src/convert/unicode_tables.cpp: the canonical compositions that
give a Latin letter of code page 437's reach, the plain forms that
--replace puts in place of characters code page 437 cannot show, and for
the characters that table leaves out, their compatibility decompositions
(NFKD) as far as code page 437 shows them. The data comes from Python's
unicodedata; the typographic set is listed here."""
import sys
import unicodedata

# Code page 437 as the viewer draws it: the PC's glyphs for 01h-1Fh and 7Fh.
low_glyphs = [0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
              0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6,
              0x00A7, 0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2,
              0x25BC, 0x2302]
cp437 = {ord(bytes([b]).decode('cp437')) for b in range(0x80, 0x100)} | set(low_glyphs)
cp437 |= set(range(0x20, 0x7F))
cp437 |= {0x03B2, 0x03BC, 0x2126, 0x2205, 0x2208}  # the converter's aliases


def has_form(c):
    return c in cp437


# Compositions: base + combining mark -> a precomposed letter of Latin-1 or
# Latin Extended-A, exactly as NFC composes them.
compositions = []
for cp in range(0xC0, 0x180):
    d = unicodedata.decomposition(chr(cp))
    if not d or d.startswith('<'):
        continue
    parts = [int(p, 16) for p in d.split()]
    if len(parts) != 2:
        continue
    if unicodedata.normalize('NFC', chr(parts[0]) + chr(parts[1])) != chr(cp):
        continue
    compositions.append((parts[0], parts[1], cp))
compositions.sort()

# Singletons NFC replaces outright (the Angstrom sign is the letter A with ring).
singletons = []
for cp in list(range(0x0300, 0x0400)) + list(range(0x1F00, 0x2200)):
    n = unicodedata.normalize('NFC', chr(cp))
    if len(n) == 1 and n != chr(cp) and ord(n) < 0x180 or (len(n) == 1 and n != chr(cp) and has_form(ord(n))):
        singletons.append((cp, ord(n)))

typographic = {
    0x2018: "'", 0x2019: "'", 0x201A: "'", 0x201B: "'", 0x2032: "'", 0x2035: "'",
    0x201C: '"', 0x201D: '"', 0x201E: '"', 0x201F: '"', 0x2033: '"', 0x2036: '"',
    0x2039: '<', 0x203A: '>',
    0x2010: '-', 0x2011: '-', 0x2012: '-', 0x2013: '-', 0x2014: '-', 0x2015: '-', 0x2212: '-',
    0x2043: '-', 0x00AF: '-',
    0x2026: '...', 0x2025: '..', 0x2024: '.',
    0x20AC: 'EUR', 0x2122: 'TM', 0x00A9: '(c)', 0x00AE: '(R)', 0x2117: '(P)', 0x2120: 'SM',
    0x2116: 'No.', 0x00D7: 'x', 0x2044: '/', 0x2215: '/', 0x2030: '%o',
    0x00A6: '|', 0x00A8: '"', 0x00B4: "'", 0x00B8: ',', 0x02C6: '^', 0x02DC: '~', 0x02BC: "'",
    0x00B9: '1', 0x00B3: '3', 0x00BE: '3/4', 0x2153: '1/3', 0x2154: '2/3', 0x215B: '1/8',
    0x215C: '3/8', 0x215D: '5/8', 0x215E: '7/8',
    0x2020: '+', 0x2021: '#', 0x2023: '>', 0x2043: '-', 0x25E6: 'o', 0x2027: '.',
    0xFB00: 'ff', 0xFB01: 'fi', 0xFB02: 'fl', 0xFB03: 'ffi', 0xFB04: 'ffl',
}
for cp in list(range(0x2000, 0x200B)) + [0x202F, 0x205F, 0x3000]:
    typographic[cp] = ' '
# Combining marks that compose with nothing code page 437 has are dropped.
for cp in range(0x0300, 0x0370):
    typographic[cp] = ''
for cp in [0x00AD, 0x200B, 0x200C, 0x200D, 0x2060, 0xFEFF]:
    typographic[cp] = ''

latin_overrides = {
    0x00D0: 'D', 0x00F0: 'd', 0x00D8: 'O', 0x00F8: 'o', 0x00DE: 'Th', 0x00FE: 'th',
    0x0110: 'D', 0x0111: 'd', 0x0126: 'H', 0x0127: 'h', 0x0131: 'i', 0x0138: 'k',
    0x0141: 'L', 0x0142: 'l', 0x014A: 'N', 0x014B: 'n', 0x0152: 'OE', 0x0153: 'oe',
    0x0166: 'T', 0x0167: 't', 0x017F: 's', 0x0149: "'n",
}

replacements = {}
for cp in range(0xA0, 0x180):
    if has_form(cp):
        continue
    if cp in typographic:
        continue
    if cp in latin_overrides:
        replacements[cp] = latin_overrides[cp]
        continue
    plain = ''.join(ch for ch in unicodedata.normalize('NFKD', chr(cp))
                    if not unicodedata.combining(ch))
    if plain and all(0x20 <= ord(ch) < 0x7F for ch in plain):
        replacements[cp] = plain
for cp, text in typographic.items():
    if cp in cp437:
        continue
    replacements[cp] = text




# NFKD to what code page 437 shows: each base character with the first mark
# after it where NFC composes them into a character code page 437 has
# (ầ: â), else the base alone; the other marks are dropped.
def decomposed_form(cp):
    d = unicodedata.normalize('NFKD', chr(cp))
    if d == chr(cp):
        return None
    out = ''
    i = 0
    while i < len(d):
        ch = d[i]
        i += 1
        if unicodedata.combining(ch):
            continue
        marks = ''
        while i < len(d) and unicodedata.combining(d[i]):
            marks += d[i]
            i += 1
        best = ch
        if marks:
            composed = unicodedata.normalize('NFC', ch + marks[0])
            if len(composed) == 1 and has_form(ord(composed)):
                best = composed
        if not has_form(ord(best)):
            return None
        out += best
    if not out or any(ord(c) < 0x20 or ord(c) == 0x7F for c in out):
        return None
    return out


decompositions = {}
for cp in range(0x80, 0x110000):
    if has_form(cp) or cp in replacements or 0xD800 <= cp < 0xE000:
        continue
    form = decomposed_form(cp)
    if form:
        decompositions[cp] = form


def octal_utf8(text):
    """A C string of text's UTF-8 bytes, non-ASCII as octal escapes, which
    never run on into the next character as hex escapes can."""
    out = '"'
    for b in text.encode('utf-8'):
        if b >= 0x80:
            out += '\\%03o' % b
        elif chr(b) in '\\"':
            out += '\\' + chr(b)
        else:
            out += chr(b)
    return out + '"'


def name(cp):
    return unicodedata.name(chr(cp), 'U+%04X' % cp).lower()


def c_string(text):
    return '"' + text.replace('\\', '\\\\').replace('"', '\\"') + '"'


out = sys.stdout
out.write('// Generated by scripts/unicode_tables.py from Python %s\'s unicodedata (Unicode %s);\n'
          % (sys.version.split()[0], unicodedata.unidata_version))
out.write('// Regenerate (and clang-format) rather than edit.\n')
out.write('#include "convert/unicode_tables.h"\n\nnamespace tildoc::convert {\n\n')
out.write('const Composition compositions[] = {\n')
for base, mark, result in compositions:
    out.write('    {0x%04X, 0x%04X, 0x%04X},\n' % (base, mark, result))
out.write('};\nconst size_t composition_count = std::size(compositions);\n\n')
out.write('const Singleton singletons[] = {\n')
for cp, result in singletons:
    out.write('    {0x%04X, 0x%04X},\n' % (cp, result))
out.write('};\nconst size_t singleton_count = std::size(singletons);\n\n')
out.write('const Replacement replacements[] = {\n')
for cp in sorted(replacements):
    out.write('    {0x%04X, %s, %s},\n' % (cp, c_string(replacements[cp]), c_string(name(cp))))
out.write('};\nconst size_t replacement_count = std::size(replacements);\n\n')
out.write('const Decomposition decompositions[] = {\n')
for cp in sorted(decompositions):
    out.write('    {0x%04X, %s},\n' % (cp, octal_utf8(decompositions[cp])))
out.write('};\nconst size_t decomposition_count = std::size(decompositions);\n\n')
out.write('}  // namespace tildoc::convert\n')
