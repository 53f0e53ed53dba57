#!/usr/bin/env python3
"""Writes BlowfishConstants.cpp: the Blowfish initial values, the hexadecimal digits of pi
after the point, eight to a word (18 subkeys, then four S-boxes of 256 words)."""
import sys

WORDS = 18 + 4 * 256


def pi_fraction_hex(digits):
    """The first `digits` hexadecimal digits of the fractional part of pi."""
    guard = 16
    scale = 1 << (4 * (digits + guard))

    def arctan_inverse(x):
        # arctan(1/x) = sum (-1)^k / ((2k+1) x^(2k+1)), in fixed point.
        total, power, k = 0, scale // x, 0
        while power:
            term = power // (2 * k + 1)
            total += -term if k % 2 else term
            power //= x * x
            k += 1
        return total

    pi = 16 * arctan_inverse(5) - 4 * arctan_inverse(239)  # Machin's formula
    fraction = (pi - 3 * scale) >> (4 * guard)
    return format(fraction, "0{}x".format(digits))


def main():
    digits = pi_fraction_hex(8 * WORDS)
    words = ["0x" + digits[8 * i:8 * i + 8].upper() for i in range(WORDS)]
    out = sys.stdout
    out.write("// The Blowfish initial values: the hexadecimal digits of pi after the point.\n")
    out.write("// Written by cipher/make_constants.py, then clang-format; do not edit by hand.\n")
    out.write('#include "cipher/BlowfishConstants.h"\n\n')
    out.write("const uint32_t BlowfishInitialPArray[18] = {\n")
    for i in range(0, 18, 6):
        out.write("    " + ", ".join(words[i:i + 6]) + ",\n")
    out.write("};\n\n")
    out.write("const uint32_t BlowfishInitialSBox[4][256] = {\n")
    for box in range(4):
        base = 18 + 256 * box
        out.write("    {\n")
        for i in range(0, 256, 6):
            row = words[base + i:base + min(i + 6, 256)]
            out.write("        " + ", ".join(row) + ",\n")
        out.write("    },\n")
    out.write("};\n")


if __name__ == "__main__":
    main()
