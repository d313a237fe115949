package com.pemrol27.utilslibrary;

import android.app.Activity;

/** Stand-in for the utility plug-in: it only takes the activity. */
public final class Utils {
    private Activity activity;

    public void SetActivity(Activity activity) {
        this.activity = activity;
    }

    public boolean hasActivity() {
        return activity != null;
    }
}
