"""Frequency responses of IIR filters against scipy and the Audio EQ Cookbook.

Usage: dsd_iir_check.py MANIFEST

Each line of MANIFEST is "FILE TYPE RATE CUTOFF GAIN Q": FILE holds the
filter's impulse response as native doubles. The reference for each type is
computed here, independently of the filter's own constants:
  0, 5     first order, scipy.signal.butter at half the cutoff
  1-4      Butterworth low-pass of order 2, 4, 6, 8 (scipy.signal.butter;
           for Q other than 1 each section's damping 2 sin((2k+1) pi / 2N)
           is divided by Q and the analogue sections go through
           scipy.signal.bilinear with the same prewarping)
  6-9      the same as high-pass
  10-13    peaking, band-pass (0 dB peak), low and high shelf (S = min(Q, 1))
           from the Audio EQ Cookbook
Prints one line per case and exits 1 when a response differs by more than
1e-8 anywhere on the frequency grid (or the impulse response has not died
away, so that the comparison would mean nothing).
"""
import math
import sys

import numpy as np
from scipy import signal

TOLERANCE = 1e-8


def butterworth(order, rate, cutoff, q, high):
    if q == 1.0:
        return signal.butter(order, cutoff, btype="high" if high else "low", fs=rate, output="sos")
    w = 2.0 * rate * math.tan(math.pi * cutoff / rate)
    sections = []
    for k in range(order // 2):
        damping = 2.0 * math.sin((2 * k + 1) * math.pi / (2 * order)) / q
        # Low-pass section W^2 / (s^2 + damping W s + W^2); high-pass s^2 / (...).
        num = [1.0, 0.0, 0.0] if high else [w * w]
        b, a = signal.bilinear(num, [1.0, damping * w, w * w], fs=rate)
        b = np.pad(b, (0, 3 - len(b)))
        sections.append(np.concatenate([b / a[0], a / a[0]]))
    return np.array(sections)


def cookbook(kind, rate, f0, gain, q):
    a_lin = 10.0 ** (gain / 40.0)
    w0 = 2.0 * math.pi * f0 / rate
    cw, sw = math.cos(w0), math.sin(w0)
    alpha = sw / (2.0 * q)
    if kind == 10:
        b = [1 + alpha * a_lin, -2 * cw, 1 - alpha * a_lin]
        a = [1 + alpha / a_lin, -2 * cw, 1 - alpha / a_lin]
    elif kind == 11:
        b = [alpha, 0.0, -alpha]
        a = [1 + alpha, -2 * cw, 1 - alpha]
    else:
        s = min(q, 1.0)
        alpha = sw / 2.0 * math.sqrt((a_lin + 1 / a_lin) * (1 / s - 1) + 2)
        two_sqrt_a_alpha = 2 * math.sqrt(a_lin) * alpha
        if kind == 12:
            b = [a_lin * ((a_lin + 1) - (a_lin - 1) * cw + two_sqrt_a_alpha),
                 2 * a_lin * ((a_lin - 1) - (a_lin + 1) * cw),
                 a_lin * ((a_lin + 1) - (a_lin - 1) * cw - two_sqrt_a_alpha)]
            a = [(a_lin + 1) + (a_lin - 1) * cw + two_sqrt_a_alpha,
                 -2 * ((a_lin - 1) + (a_lin + 1) * cw),
                 (a_lin + 1) + (a_lin - 1) * cw - two_sqrt_a_alpha]
        else:
            b = [a_lin * ((a_lin + 1) + (a_lin - 1) * cw + two_sqrt_a_alpha),
                 -2 * a_lin * ((a_lin - 1) + (a_lin + 1) * cw),
                 a_lin * ((a_lin + 1) + (a_lin - 1) * cw - two_sqrt_a_alpha)]
            a = [(a_lin + 1) - (a_lin - 1) * cw + two_sqrt_a_alpha,
                 2 * ((a_lin - 1) - (a_lin + 1) * cw),
                 (a_lin + 1) - (a_lin - 1) * cw - two_sqrt_a_alpha]
    return np.array([np.concatenate([np.array(b) / a[0], np.array(a) / a[0]])])


def reference(kind, rate, cutoff, gain, q):
    if kind in (0, 5):
        return signal.butter(1, cutoff / 2.0, btype="high" if kind == 5 else "low", fs=rate, output="sos")
    if 1 <= kind <= 4:
        return butterworth(2 * kind, rate, cutoff, q, False)
    if 6 <= kind <= 9:
        return butterworth(2 * (kind - 5), rate, cutoff, q, True)
    return cookbook(kind, rate, cutoff, gain, q)


def main():
    failed = False
    for line in open(sys.argv[1]):
        parts = line.split()
        if not parts:
            continue
        path = parts[0]
        kind = int(parts[1])
        rate, cutoff, gain, q = (float(x) for x in parts[2:6])
        impulse = np.fromfile(path, dtype=np.float64)
        tail = np.max(np.abs(impulse[-64:]))
        grid = np.concatenate([np.geomspace(1.0, 0.49 * rate, 96), [cutoff]])
        n = np.arange(len(impulse))
        measured = np.array([np.dot(impulse, np.exp(-2j * np.pi * f * n / rate)) for f in grid])
        _, expected = signal.sosfreqz(reference(kind, rate, cutoff, gain, q), worN=grid, fs=rate)
        error = np.max(np.abs(measured - expected))
        ok = error <= TOLERANCE and tail < 1e-14
        failed = failed or not ok
        print("%s type %d rate %g cutoff %g gain %g q %g: error %.3g tail %.3g" % (
            "ok" if ok else "FAIL", kind, rate, cutoff, gain, q, error, tail))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
