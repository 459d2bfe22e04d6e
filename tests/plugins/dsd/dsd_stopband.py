"""Stop band of a DSD decimator's FIR response.

Usage: dsd_stopband.py TAPS.f64 RATE

TAPS.f64 holds the impulse response as native doubles, RATE the DSD rate in
Hz. Prints "dc G stop S at F pass50 P": the DC gain, the highest level in dB
relative to it between 302.8 kHz (what folds into 0-50 kHz after decimation
by 8 at DSD64) and half the rate, where that level lies, and the level at
50 kHz in dB.
"""
import sys

import numpy as np

taps = np.fromfile(sys.argv[1], dtype=np.float64)
rate = float(sys.argv[2])
n = 1 << 20
response = np.abs(np.fft.rfft(taps, n))
freqs = np.fft.rfftfreq(n, 1.0 / rate)
dc = response[0]
level = 20.0 * np.log10(np.maximum(response, 1e-300) / dc)
band = freqs >= rate / 8.0 - 50000.0
worst = np.argmax(level[band])
print("dc %.17g stop %.3f at %.1f pass50 %.4f" % (
    dc, -level[band][worst], freqs[band][worst], np.interp(50000.0, freqs, level)))
