package android.widget;

import android.content.Context;

/** Stand-in for the phone's toast: remembers the last text shown. */
public final class Toast {
    public static final int LENGTH_SHORT = 0;
    private static volatile String lastShown = "";
    private static volatile String shownOnThread = "";
    private final CharSequence text;

    private Toast(CharSequence text) {
        this.text = text;
    }

    public static Toast makeText(Context context, CharSequence text, int duration) {
        if (context == null) throw new NullPointerException("makeText needs the activity");
        return new Toast(text);
    }

    public void show() {
        lastShown = text.toString();
        shownOnThread = Thread.currentThread().getName();
    }

    public static String lastShown() {
        return lastShown;
    }

    public static String shownOnThread() {
        return shownOnThread;
    }
}
