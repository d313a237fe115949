package android.os;

/** Stand-in for the phone's vibration effects, with the phone's argument checks. */
public final class VibrationEffect {
    public static final int DEFAULT_AMPLITUDE = -1;
    final long[] timings;
    final int[] amplitudes;
    final int repeat;

    private VibrationEffect(long[] timings, int[] amplitudes, int repeat) {
        this.timings = timings;
        this.amplitudes = amplitudes;
        this.repeat = repeat;
    }

    public static VibrationEffect createOneShot(long milliseconds, int amplitude) {
        if (milliseconds <= 0) throw new IllegalArgumentException("timing must be positive");
        if (amplitude != DEFAULT_AMPLITUDE && (amplitude < 1 || amplitude > 255))
            throw new IllegalArgumentException("amplitude must be 1 to 255");
        return new VibrationEffect(new long[] {milliseconds}, new int[] {amplitude}, -1);
    }

    public static VibrationEffect createWaveform(long[] timings, int repeat) {
        int[] amplitudes = new int[timings.length];
        for (int i = 0; i < amplitudes.length; ++i) amplitudes[i] = i % 2 == 0 ? 0 : DEFAULT_AMPLITUDE;
        return createWaveform(timings, amplitudes, repeat);
    }

    public static VibrationEffect createWaveform(long[] timings, int[] amplitudes, int repeat) {
        if (timings.length == 0) throw new IllegalArgumentException("empty timings");
        if (timings.length != amplitudes.length)
            throw new IllegalArgumentException("timing and amplitude arrays differ in length");
        for (long t : timings)
            if (t < 0) throw new IllegalArgumentException("negative timing");
        for (int a : amplitudes)
            if (a != DEFAULT_AMPLITUDE && (a < 0 || a > 255))
                throw new IllegalArgumentException("amplitude must be 0 to 255");
        if (repeat < -1 || repeat >= timings.length) throw new ArrayIndexOutOfBoundsException("repeat " + repeat);
        return new VibrationEffect(timings, amplitudes, repeat);
    }
}
