package com.squishlane.standin;

import android.app.Activity;
import android.os.Vibrator;
import com.squishlane.host.NativeBridge;
import java.lang.ref.WeakReference;
import java.util.ArrayList;
import java.util.List;

/**
 * The activity the native host talks to in tests on a desktop Java VM: the advert methods by their
 * own names, the vibrator service, the UI thread, opening an address. A rewarded advert is answered
 * from a thread of its own, as an advert network's callback would be.
 */
public final class StandInActivity extends Activity {
    public static final String ANSWER_OBJECT = "AdvertisingSystem";
    public static final String ANSWER_METHOD = "ReceiveRewardFromAndroid";

    private final Vibrator vibrator = new Vibrator();
    private final List<String> calls = new ArrayList<>();
    private final List<Thread> answering = new ArrayList<>();
    private volatile String answerMode = "reward";
    private volatile String answeredOnThread = "";
    private volatile String opened = "";
    private WeakReference<Object> token = new WeakReference<>(null);

    /** "reward", "fail" or "silent", as the desktop host's viewer. */
    public void setAnswerMode(String mode) {
        answerMode = mode;
    }

    @Override
    public Object getSystemService(String name) {
        return "vibrator".equals(name) ? vibrator : null;
    }

    public void ADShowKaiPing() { record("ADShowKaiPing", ""); }
    public void ADShowBanner() { record("ADShowBanner", ""); }
    public void ADShowNative() { record("ADShowNative", ""); }
    public void ADShowNative_IntervalTime() { record("ADShowNative_IntervalTime", ""); }
    public void ADShowNative_IntervalNumber() { record("ADShowNative_IntervalNumber", ""); }
    public void ADShowChaPing() { record("ADShowChaPing", ""); }
    public void ADShowQuit() { record("ADShowQuit", ""); }
    public void MoreExciting() { record("MoreExciting", ""); }
    public void ADShowMobileType() { record("ADShowMobileType", ""); }
    public void YinSiZhengCe() { record("YinSiZhengCe", ""); }

    public void ADShowReward(String award) {
        record("ADShowReward", award);
        String mode = answerMode;
        if (mode.equals("silent")) return;
        Thread t = new Thread(() -> {
            answeredOnThread = Thread.currentThread().getName();
            NativeBridge.answer(ANSWER_OBJECT, ANSWER_METHOD, mode.equals("reward") ? award : "Ad failed to show");
        }, "advert-callback");
        synchronized (answering) {
            answering.add(t);
        }
        t.start();
    }

    public void openAddress(String address) {
        record("openAddress", address);
        opened = address;
    }

    /** Waits for the advert callbacks and the UI thread to finish what they were given. */
    public void awaitIdle() throws Exception {
        List<Thread> threads;
        synchronized (answering) {
            threads = new ArrayList<>(answering);
            answering.clear();
        }
        for (Thread t : threads) t.join(10_000);
        awaitUiThread();
    }

    public synchronized String calls() {
        return String.join(";", calls);
    }

    public String answeredOnThread() {
        return answeredOnThread;
    }

    public String opened() {
        return opened;
    }

    // ---- for the string and failure checks

    public String echo(String text) {
        return text;
    }

    public int length(String text) {
        return text.length();
    }

    /** Non-ASCII (two-byte, three-byte and a character outside the BMP) around an embedded NUL. */
    public String greeting() {
        return "Gr\u00fc\u00dfe\u0000\u6f22\uD83D\uDE00";
    }

    /** A new object that only the caller holds: once it lets go, a collection frees it. */
    public synchronized Object token() {
        Object t = new Object();
        token = new WeakReference<>(t);
        return t;
    }

    public synchronized boolean tokenCollected() throws InterruptedException {
        for (int i = 0; i < 5 && token.get() != null; ++i) {
            System.gc();
            Thread.sleep(10);
        }
        return token.get() == null;
    }

    public void fail(String why) {
        throw new IllegalStateException(why);
    }

    private synchronized void record(String method, String arg) {
        calls.add(arg.isEmpty() ? method : method + ":" + arg);
    }
}
