package android.app;

import android.content.Context;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.TimeUnit;

/** Stand-in for an activity: a UI thread of its own that runs what runOnUiThread is given. */
public class Activity extends Context {
    private final ExecutorService uiThread = Executors.newSingleThreadExecutor(r -> {
        Thread t = new Thread(r, "ui-thread");
        t.setDaemon(true);
        return t;
    });

    @Override
    public Object getSystemService(String name) {
        return null;
    }

    public void runOnUiThread(Runnable action) {
        uiThread.execute(action);
    }

    /** Waits until every task given so far has run: the UI thread runs them in order. */
    public void awaitUiThread() throws Exception {
        uiThread.submit(() -> {}).get(10, TimeUnit.SECONDS);
    }
}
