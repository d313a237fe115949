package android.os;

import java.util.ArrayList;
import java.util.List;

/** Stand-in for the vibrator service: records what it was asked to play. */
public class Vibrator {
    private final List<String> played = new ArrayList<>();

    public boolean hasVibrator() {
        return true;
    }

    public synchronized void vibrate(long milliseconds) {
        played.add("vibrate " + milliseconds);
    }

    public synchronized void vibrate(long[] pattern, int repeat) {
        VibrationEffect.createWaveform(pattern, repeat);
        played.add("pattern " + pattern.length + " repeat " + repeat);
    }

    public synchronized void vibrate(VibrationEffect effect) {
        if (effect == null) throw new NullPointerException("vibrate without an effect");
        played.add("effect " + effect.timings.length + " repeat " + effect.repeat);
    }

    public synchronized void cancel() {
        played.add("cancel");
    }

    public synchronized String played() {
        return String.join(";", played);
    }
}
