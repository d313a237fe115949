package com.squishlane.game;

import android.app.AlertDialog;
import android.content.ActivityNotFoundException;
import android.content.Intent;
import android.content.pm.PackageManager;
import android.content.res.AssetManager;
import android.net.Uri;
import android.os.Bundle;
import android.system.ErrnoException;
import android.system.Os;
import android.util.Log;
import com.squishlane.host.NativeBridge;
import java.io.File;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import org.libsdl.app.SDLActivity;

/**
 * The activity that hosts the game on a phone. SDL's activity owns the window, the GL context and
 * input and runs the game's main loop on its own thread; this class adds what the game asks of its
 * host by name (the advert methods, opening an address) and unpacks the assets the game reads as
 * files. No advert network is linked: a rewarded advert is a dialog that answers as one would.
 */
public class GameActivity extends SDLActivity {
    private static final String TAG = "squishlane";
    private static final String ANSWER_OBJECT = "AdvertisingSystem";
    private static final String ANSWER_METHOD = "ReceiveRewardFromAndroid";

    @Override
    protected void onCreate(Bundle savedInstanceState) {
        // The native library reads these when it starts, which super.onCreate does.
        try {
            File assets = unpackAssets();
            Os.setenv("SQ_ASSETS_DIR", assets.getAbsolutePath(), true);
            Os.setenv("XDG_DATA_HOME", getFilesDir().getAbsolutePath(), true);
        } catch (IOException | ErrnoException e) {
            Log.e(TAG, "the game's assets could not be unpacked", e);
        }
        super.onCreate(savedInstanceState);
    }

    @Override
    protected String[] getLibraries() {
        return new String[] {"c++_shared", "SDL2", "SDL2_mixer", "squishlane"};
    }

    @Override
    protected String[] getArguments() {
        return new String[] {"play", "--fullscreen"};
    }

    // ---- the advert methods the game calls by name

    public void ADShowKaiPing() { Log.i(TAG, "launch advert"); }
    public void ADShowBanner() { Log.i(TAG, "banner advert"); }
    public void ADShowNative() { Log.i(TAG, "native advert"); }
    public void ADShowNative_IntervalTime() { Log.i(TAG, "native advert (interval time)"); }
    public void ADShowNative_IntervalNumber() { Log.i(TAG, "native advert (interval number)"); }
    public void ADShowChaPing() { Log.i(TAG, "interstitial advert"); }
    public void ADShowQuit() { Log.i(TAG, "quit advert"); }
    public void MoreExciting() { Log.i(TAG, "more games"); }
    public void ADShowMobileType() { Log.i(TAG, "device type"); }

    public void YinSiZhengCe() {
        openAddress(getString(R.string.privacy_policy_address));
    }

    /** Every request is answered, failures included: the answer resumes the game. */
    public void ADShowReward(final String award) {
        runOnUiThread(() -> new AlertDialog.Builder(this)
                .setTitle(R.string.advert_title)
                .setCancelable(false)
                .setPositiveButton(R.string.advert_watch,
                        (d, w) -> NativeBridge.answer(ANSWER_OBJECT, ANSWER_METHOD, award))
                .setNegativeButton(R.string.advert_close,
                        (d, w) -> NativeBridge.answer(ANSWER_OBJECT, ANSWER_METHOD, "fail: closed before the end"))
                .show());
    }

    public void openAddress(String address) {
        try {
            startActivity(new Intent(Intent.ACTION_VIEW, Uri.parse(address)));
        } catch (ActivityNotFoundException e) {
            Log.w(TAG, "nothing on this phone opens " + address);
        }
    }

    // ---- assets

    // The game reads its resources as files: they are copied out of the APK once per version.
    private File unpackAssets() throws IOException {
        File root = new File(getFilesDir(), "assets");
        File stamp = new File(root, ".version");
        String version = String.valueOf(versionCode());
        if (stamp.exists() && version.equals(readAll(stamp))) return root;
        copyTree(getAssets(), "", root);
        try (OutputStream out = new FileOutputStream(stamp)) {
            out.write(version.getBytes("UTF-8"));
        }
        return root;
    }

    private long versionCode() {
        try {
            return getPackageManager().getPackageInfo(getPackageName(), 0).getLongVersionCode();
        } catch (PackageManager.NameNotFoundException e) {
            return 0;
        }
    }

    private static void copyTree(AssetManager assets, String path, File target) throws IOException {
        String[] children = assets.list(path);
        if (children == null || children.length == 0) {
            target.getParentFile().mkdirs();
            try (InputStream in = assets.open(path); OutputStream out = new FileOutputStream(target)) {
                byte[] buffer = new byte[64 * 1024];
                for (int n; (n = in.read(buffer)) > 0; ) out.write(buffer, 0, n);
            }
            return;
        }
        target.mkdirs();
        for (String child : children)
            copyTree(assets, path.isEmpty() ? child : path + "/" + child, new File(target, child));
    }

    private static String readAll(File file) throws IOException {
        try (InputStream in = new java.io.FileInputStream(file)) {
            java.io.ByteArrayOutputStream bytes = new java.io.ByteArrayOutputStream();
            byte[] buffer = new byte[256];
            for (int n; (n = in.read(buffer)) > 0; ) bytes.write(buffer, 0, n);
            return bytes.toString("UTF-8");
        }
    }
}
