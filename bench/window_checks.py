#!/usr/bin/python3
"""Window checks: Open CSV of a large spreadsheet and Clear, Open Mkr of 300 markers onto four
1,000,001-point two-ports, and pastes of the chart picture by another program. Each input's
response is read off the screen with the window-speed tool's watcher: a click on the view combo
until its popup shows, Escape until it is gone, again and again while the work runs.

Usage: window_checks.py APP DATA_FOLDER   (DATA_FOLDER as written by make_window_data.py;
       CHECKS=table,markers chooses the checks, SHEET another spreadsheet in DATA_FOLDER; the window-speed tool's folder is taken from
       $KORVEX_WINDOW_SPEED, else /work/shared/tools/window-speed)
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.environ.get("KORVEX_WINDOW_SPEED", "/work/shared/tools/window-speed"))
import window_speed as ws  # noqa: E402


def status_mib(pid, field):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1]) / 1024.0
    return 0.0


def wait_change(s, name, since, timeout, least=0.05):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        e = s.watch.event(max(0.0, end - time.monotonic()))
        if e is None:
            break
        if e[0] == name and e[1] >= since and e[2] > least:
            return e[1]
    return None


def probe(s):
    """One click on the view combo until its popup shows, then Escape until it is gone."""
    s.watch.drain()
    t0 = s.watch.sent("click %d %d 1" % s.combo)
    shown = wait_change(s, "pop", t0, 15)
    t1 = s.watch.sent("key Escape")
    gone = wait_change(s, "pop", t1, 15)
    return (shown - t0 if shown else 99.0), (gone - t1 if gone else 99.0)


def probes_for(s, seconds):
    worst, n = 0.0, 0
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        a, b = probe(s)
        worst = max(worst, a, b)
        n += 1
        time.sleep(0.05)
    return worst, n


def find(s, phrase, rect, fallback=None):
    for p in (phrase, phrase.split()[-1]):
        hits = ws.read_phrases(s.watch, s.args.work, rect, [p])[p]
        if hits:
            c = ws.center(hits[0])
            return c if p == phrase else (c[0] - 15, c[1])
    if fallback:
        return fallback
    raise ws.Stop("no %r read on screen" % phrase)


def wait_window(s, title, timeout=15):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title], env=s.env,
                             capture_output=True, text=True).stdout.split()
        if ids:
            return
        time.sleep(0.1)
    raise ws.Stop("no window %r" % title)


def type_and_return(s, path):
    subprocess.run(["xdotool", "type", "--delay", "4", path], env=s.env)
    time.sleep(0.5)
    return s.watch.sent("key Return")


def table_check(s, app, data):
    s.launch(app)
    s.to_plot_tab()
    pid = s.p.pid
    top = (0, 0, ws.W, 160)
    open_csv = find(s, "Open CSV", top)
    before = status_mib(pid, "VmRSS")
    s.watch.cmd("click %d %d 1" % open_csv)
    wait_window(s, "^Open CSV$")
    time.sleep(0.5)
    type_and_return(s, os.path.join(data, os.environ.get("SHEET", "sheet.csv")))
    time.sleep(0.3)
    worst, n = probes_for(s, 8.0)
    peak = status_mib(pid, "VmHWM")
    shown = status_mib(pid, "VmRSS")
    s.shot("table")
    print("table: Open CSV of %s: longest response %.3f s over %d probes; resident %.0f MiB before, "
          "%.0f MiB shown, peak %.0f MiB" % (os.environ.get("SHEET", "sheet.csv"), worst, n, before, shown, peak),
          flush=True)
    clear = find(s, "Clear", top)
    # The last probe's popup is gone before Clear is clicked: a click on an open popup only closes it.
    time.sleep(0.5)
    s.watch.drain()
    # With nothing loaded the view combo is gone: the response is the click until the chart area shows
    # the empty screen.
    t0 = s.watch.sent("click %d %d 1" % clear)
    changed = wait_change(s, "chart", t0, 15, least=0.02)
    time.sleep(2.0)
    s.shot("cleared")
    print("table: Clear: chart area changed %.3f s after the click; resident %.0f MiB after"
          % ((changed - t0) if changed else 99.0, status_mib(pid, "VmRSS")), flush=True)
    s.close()


def markers_and_paste_check(s, app, data, paster):
    s.launch(app)
    s.to_plot_tab()
    for k in range(1, 5):
        s.load(os.path.join(data, "noisy%d.s2p" % k), probes=False, enough=0.02 if k == 1 else 0.002)
    print("markers: four files open", flush=True)
    s.watch.cmd("region scr 0 0 %d %d" % (ws.W, ws.H))
    mkr_fn = find(s, "Mkr FN", (0, 500, ws.W, ws.H - 500), fallback=(520, 854))
    s.watch.cmd("click %d %d 1" % mkr_fn)
    time.sleep(0.8)
    s.shot("menu")
    open_mkr = find(s, "Open Mkr", (max(0, mkr_fn[0] - 100), 0, 500, ws.H))
    s.watch.cmd("click %d %d 1" % open_mkr)
    wait_window(s, "^Open Markers$")
    s.watch.cmd("region scr 0 0 1 1")
    time.sleep(0.5)
    type_and_return(s, os.path.join(data, "markers300.json"))
    time.sleep(0.3)
    worst, n = probes_for(s, 6.0)
    s.shot("markers")
    print("markers: Open Mkr of 300 markers: longest response %.3f s over %d probes" % (worst, n), flush=True)

    copy = find(s, "Copy Image", (0, 0, ws.W, 160), fallback=(1410, 72))
    print("paste: Copy Image at %d,%d" % copy, flush=True)
    s.watch.cmd("click %d %d 1" % copy)
    worst, n = probes_for(s, 3.0)
    s.shot("copied")
    print("paste: Copy Image: longest response %.3f s over %d probes" % (worst, n), flush=True)
    responses = []
    for k in range(6):
        p = subprocess.Popen([paster], env=s.env, stdout=subprocess.PIPE, text=True)
        a, b = probe(s)
        out = p.communicate(timeout=30)[0].strip()
        out = out + " bytes" if out.isdigit() else "refused"
        responses.append(max(a, b))
        print("paste %d: %s; response to the click sent with it %.3f s, to Escape %.3f s" % (k + 1, out, a, b),
              flush=True)
    print("paste: longest response %.3f s over %d pastes" % (max(responses), len(responses)), flush=True)
    s.close()


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    app, data = (os.path.abspath(a) for a in sys.argv[1:3])
    work = "/tmp/views-window-checks"
    procs = ws.Procs()

    class Args:
        pass

    args = Args()
    args.work, args.keep = work, True
    try:
        for d in ("home", "config", "cache", "share", "runtime", "shots"):
            os.makedirs(os.path.join(work, d), mode=0o700, exist_ok=True)
        bindir = os.path.join(work, "bin")
        with open(os.path.join(ws.HERE, "xwatch.c")) as f:
            xwatch = ws.compile_once(bindir, "xwatch", f.read(),
                                     ["cc", "-O2", "{src}", "-o", "{out}", "-lX11", "-lXext", "-ldl"])
        with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "paste_png.c")) as f:
            paster = ws.compile_once(bindir, "paste_png", f.read(), ["cc", "-O2", "{src}", "-o", "{out}", "-lxcb"])
        rc = os.path.join(work, "openbox-rc.xml")
        with open(rc, "w") as f:
            f.write(ws.OPENBOX_RC)
        n = ws.free_display()
        disp = ":%d" % n
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "DISPLAY": disp, "LANG": "C.UTF-8",
               "HOME": os.path.join(work, "home"), "XDG_CONFIG_HOME": os.path.join(work, "config"),
               "XDG_CACHE_HOME": os.path.join(work, "cache"), "XDG_DATA_HOME": os.path.join(work, "share"),
               "XDG_RUNTIME_DIR": os.path.join(work, "runtime")}
        procs.start(["Xvfb", disp, "-screen", "0", "%dx%dx24" % (ws.W, ws.H), "-br", "-nolisten", "tcp"])
        for _ in range(100):
            if subprocess.run(["xdotool", "getdisplaygeometry"], env=env, capture_output=True).returncode == 0:
                break
            time.sleep(0.1)
        procs.start(["openbox", "--config-file", rc], env=env)
        time.sleep(1.0)
        watch = ws.Watch(procs, xwatch, env, os.path.join(work, "xwatch.log"))
        watch.cmd("region blank 0 %d %d 8" % (ws.H // 2 - 4, ws.W))
        watch.cmd("poll %d" % ws.POLL_MS)
        s = ws.Session(args, procs, watch, env, app)
        print("load average %.1f" % os.getloadavg()[0], flush=True)
        which = os.environ.get("CHECKS", "table,markers")
        if "table" in which:
            table_check(s, app, data)
        if "markers" in which:
            markers_and_paste_check(s, app, data, paster)
        return 0
    except ws.Stop as e:
        print("stopped: %s" % e)
        return 1
    finally:
        procs.end_all()


if __name__ == "__main__":
    sys.exit(main())
