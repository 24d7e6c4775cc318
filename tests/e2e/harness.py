"""Drives the real game binary in a private X server.

Sections:
  1. Processes      - child processes that die with the test (Xvfb, the game)
  2. Images         - region measures on Pillow images, PNG reading and checking
  3. Display        - a private Xvfb on a free display number
  4. Game           - one run of the game: window, where its controls are, mouse and keys, captures
  5. Polling        - waiting for a condition with a time limit instead of fixed sleeps

Uses Pillow (captures through its X connection, PNG files), Xvfb and xdotool. Where a control is
on the screen the game itself says (--layout-out): nothing of its layout is computed here.
"""
import ctypes
import json
import os
import select
import signal
import subprocess
import time

import PIL.Image
from PIL import ImageChops, ImageGrab, ImageStat


class E2eFailure(AssertionError):
    pass


def Check(condition, message):
    if not condition:
        raise E2eFailure(message)


# ---------------------------------------------------------------------------------------------
# 1. Processes
# ---------------------------------------------------------------------------------------------

_PR_SET_PDEATHSIG = 1


def _DieWithParent():
    # The child gets SIGTERM when the test process goes away, even when ctest kills it hard.
    try:
        ctypes.CDLL("libc.so.6", use_errno=True).prctl(_PR_SET_PDEATHSIG, signal.SIGTERM)
    except OSError:
        pass


def StopProcess(proc, grace=3.0):
    """Stops a child: SIGTERM, then SIGKILL after `grace` seconds. Returns its exit status."""
    if proc is None:
        return None
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(grace)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait(5)
    return proc.returncode


# ---------------------------------------------------------------------------------------------
# 2. Images
# ---------------------------------------------------------------------------------------------

class Image:
    """An RGB picture (a Pillow image) and the region measures the cases compare with."""

    def __init__(self, picture):
        self.picture = picture.convert("RGB")
        self.width, self.height = self.picture.size

    def _Box(self, x, y, w, h):
        return max(0, int(x)), max(0, int(y)), min(self.width, int(x + w)), min(self.height, int(y + h))

    def Spread(self, x, y, w, h):
        """Standard deviation of the brightness (r + g + b) of a region: 0 for a flat fill."""
        x0, y0, x1, y1 = self._Box(x, y, w, h)
        if x0 >= x1 or y0 >= y1:
            return 0.0
        values = [r + g + b for r, g, b in self.picture.crop((x0, y0, x1, y1)).getdata()]
        mean = sum(values) / len(values)
        return (sum((v - mean) ** 2 for v in values) / len(values)) ** 0.5 / 3

    def Diff(self, other, x, y, w, h, dx=0, dy=0, wrap=None):
        """Mean absolute channel difference between this region and `other`'s region moved by
        (dx, dy). With wrap = (x, y, w, h) the position in `other` is taken cyclically within that
        rectangle (a line that wrapped around the board)."""
        source = other.picture
        if wrap:
            wx, wy, ww, wh = wrap
            # offset() shifts cyclically: the pixel at p then shows what was at p + (dx, dy).
            source = source.copy()
            source.paste(ImageChops.offset(source.crop((wx, wy, wx + ww, wy + wh)), -dx, -dy), (wx, wy))
            dx = dy = 0
        x0, y0, x1, y1 = self._Box(x, y, w, h)
        x0, y0 = max(x0, -dx), max(y0, -dy)
        x1, y1 = min(x1, other.width - dx), min(y1, other.height - dy)
        if x0 >= x1 or y0 >= y1:
            return 0.0
        mine = self.picture.crop((x0, y0, x1, y1))
        theirs = source.crop((x0 + dx, y0 + dy, x1 + dx, y1 + dy))
        return sum(ImageStat.Stat(ImageChops.difference(mine, theirs)).mean) / 3

    def SavePng(self, path):
        self.picture.save(path, "PNG")


def LoadPng(path):
    """The PNG file at `path` as an Image."""
    with PIL.Image.open(path) as picture:
        Check(picture.format == "PNG", f"{path}: not a PNG file but {picture.format}")
        return Image(picture)


def ReadPngInfo(path):
    """Checks a PNG file completely (chunk CRCs, then all of its image data) and returns
    (width, height, mode). Raises E2eFailure on any fault."""
    try:
        with PIL.Image.open(path) as picture:
            Check(picture.format == "PNG", f"{path}: not a PNG file but {picture.format}")
            picture.verify()
        with PIL.Image.open(path) as picture:
            picture.load()
            return picture.width, picture.height, picture.mode
    except (OSError, SyntaxError, ValueError) as error:
        raise E2eFailure(f"{path}: damaged PNG: {error}") from error


# ---------------------------------------------------------------------------------------------
# 3. Display
# ---------------------------------------------------------------------------------------------

def ToolsMissing():
    from shutil import which
    from PIL import features
    missing = [tool for tool in ("Xvfb", "xdotool") if which(tool) is None]
    if not features.check("xcb"):
        missing.append("Pillow's X support")
    return missing


class Display:
    """A private Xvfb. It picks a free display number itself (-displayfd), from :90 upwards so
    that it keeps clear of displays people use."""

    def __init__(self, log_path, size="1024x1024x24", timeout=20.0):
        self.proc, self.name = None, None
        for first in range(90, 190, 10):
            if self._Start(first, log_path, size, timeout):
                return
        raise E2eFailure("could not start Xvfb (see " + log_path + ")")

    def _Start(self, number, log_path, size, timeout):
        # A number whose lock file is present belongs to someone else: skip it.
        while os.path.exists(f"/tmp/.X{number}-lock") or os.path.exists(f"/tmp/.X11-unix/X{number}"):
            number += 1
        read_fd, write_fd = os.pipe()
        log = open(log_path, "ab")
        self.proc = subprocess.Popen(
            ["Xvfb", f":{number}", "-screen", "0", size, "-nolisten", "tcp", "-noreset",
             "-displayfd", str(write_fd)],
            stdout=log, stderr=log, pass_fds=(write_fd,), preexec_fn=_DieWithParent)
        os.close(write_fd)
        log.close()
        # Xvfb writes its display number to the descriptor once it accepts connections.
        text, deadline = b"", time.monotonic() + timeout
        while not text.endswith(b"\n") and time.monotonic() < deadline:
            ready, _, _ = select.select([read_fd], [], [], 0.2)
            if ready:
                chunk = os.read(read_fd, 64)
                if not chunk:
                    break
                text += chunk
            elif self.proc.poll() is not None:
                break
        os.close(read_fd)
        if not text.strip().isdigit():
            StopProcess(self.proc)
            self.proc = None
            return False  # the number was taken meanwhile (a parallel test): try further up
        self.name = ":" + text.strip().decode()
        env = dict(os.environ, DISPLAY=self.name)
        ok = WaitFor(lambda: subprocess.run(["xdotool", "getdisplaygeometry"], env=env,
                                            capture_output=True).returncode == 0, 10.0)
        if not ok:
            StopProcess(self.proc)
            self.proc = None
        return ok

    def Env(self):
        return dict(os.environ, DISPLAY=self.name)

    def Stop(self):
        StopProcess(self.proc)
        self.proc = None


# ---------------------------------------------------------------------------------------------
# 4. Game
# ---------------------------------------------------------------------------------------------

class Game:
    """One run of the game binary in `display`, with its own data folder. The game keeps
    <work>/<name>-layout.json up to date with the screen rectangles of its open dialogs' nodes."""

    def __init__(self, binary, display, work_dir, name, args=(), width=540, height=960, lang="en"):
        self.display, self.work_dir, self.name = display, work_dir, name
        self.data_dir = os.path.join(work_dir, name + "-data")
        os.makedirs(self.data_dir, exist_ok=True)
        self.log_path = os.path.join(work_dir, name + ".log")
        self.layout_path = os.path.join(work_dir, name + "-layout.json")
        self.shots = 0
        env = display.Env()
        env.update(SDL_AUDIODRIVER="dummy", LANG="C.UTF-8", LC_ALL="C.UTF-8")
        env.pop("SDL_VIDEODRIVER", None)
        command = [binary, "--data-dir", self.data_dir, "--width", str(width), "--height", str(height),
                   "--layout-out", self.layout_path]
        if lang:
            command += ["--lang", lang]
        command += list(args)
        self.log = open(self.log_path, "wb")
        self.proc = subprocess.Popen(command, stdout=self.log, stderr=subprocess.STDOUT, env=env,
                                     preexec_fn=_DieWithParent)
        self.window = None
        Check(WaitFor(self._FindWindow, 30.0, 0.2), f"{name}: no game window appeared (see {self.log_path})")
        self._Xdo("windowfocus", "--sync", self.window)
        # The pointer starts outside the window, over nothing.
        self._Xdo("mousemove", str(self.x + self.width + 20), str(self.y))

    # --- window ---

    def MappedFiles(self):
        """The files the game's process has mapped (its libraries among them), by name."""
        with open(f"/proc/{self.proc.pid}/maps") as maps:
            return {os.path.basename(line.split()[-1]) for line in maps if "/" in line}

    def _FindWindow(self):
        if self.proc.poll() is not None:
            raise E2eFailure(f"{self.name}: the game ended early with status {self.proc.returncode}"
                             f" (see {self.log_path})")
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.proc.pid)],
                               env=self.display.Env(), capture_output=True, text=True)
        ids = found.stdout.split()
        if found.returncode != 0 or not ids:
            return False
        geometry = self._Xdo("getwindowgeometry", "--shell", ids[0])
        values = dict(line.split("=", 1) for line in geometry.split() if "=" in line)
        self.window = ids[0]
        self.x, self.y = int(values["X"]), int(values["Y"])
        self.width, self.height = int(values["WIDTH"]), int(values["HEIGHT"])
        return self.width > 0 and self.height > 0

    # --- where the controls are ---

    def Layout(self):
        """The game's last written layout: {dialog: {node path: [x, y, w, h]}} in window pixels
        ({} before the first write)."""
        try:
            with open(self.layout_path, encoding="utf-8") as f:
                return json.load(f)["dialogs"]
        except FileNotFoundError:
            return {}

    def LayoutFile(self):
        """The whole of the game's last written layout ({} before the first write)."""
        try:
            with open(self.layout_path, encoding="utf-8") as f:
                return json.load(f)
        except (FileNotFoundError, json.JSONDecodeError):
            return {}

    def Region(self, dialog, path="", timeout=15.0):
        """(x, y, w, h) in window pixels of the node at `path` ("Board/Cubes"; "" is the dialog's
        root) of `dialog`, once the dialog is open and the node has kept its place for 0.2 s
        (the dialog's entrance has ended)."""
        seen = {}

        def Steady():
            self.CheckRunning()
            rect = self.Layout().get(dialog, {}).get(path)
            steady = rect is not None and rect == seen.get("rect")
            seen["rect"] = rect
            return steady

        Check(WaitFor(Steady, timeout, 0.2),
              f"{self.name}: {dialog} {path!r} is not on the screen (last seen {seen.get('rect')})")
        return tuple(int(round(v)) for v in seen["rect"])

    def Center(self, dialog, path):
        x, y, w, h = self.Region(dialog, path)
        return x + w / 2, y + h / 2

    def TapControl(self, dialog, path):
        self.Tap(*self.Center(dialog, path))

    # --- input ---

    def _Xdo(self, *args):
        result = subprocess.run(["xdotool", *args], env=self.display.Env(), capture_output=True, text=True)
        Check(result.returncode == 0, f"xdotool {' '.join(args)} failed: {result.stderr.strip()}")
        return result.stdout

    def MoveTo(self, px, py):
        self._Xdo("mousemove", str(self.x + int(round(px))), str(self.y + int(round(py))))

    def Press(self):
        self._Xdo("mousedown", "1")

    def Release(self):
        self._Xdo("mouseup", "1")

    def Tap(self, px, py, hold=0.15):
        """A finger tap: the button is held over several frames, as a finger would."""
        self.MoveTo(px, py)
        time.sleep(0.05)
        self.Press()
        time.sleep(hold)
        self.Release()

    def DragTo(self, px, py, step=8, pause=0.02):
        """Moves the held pointer in small steps to (px, py)."""
        pos = getattr(self, "_drag_pos", None)
        Check(pos is not None, "DragTo without DragStart")
        x, y = pos
        while (x, y) != (px, py):
            x = px if abs(px - x) <= step else x + step * (1 if px > x else -1)
            y = py if abs(py - y) <= step else y + step * (1 if py > y else -1)
            self.MoveTo(x, y)
            time.sleep(pause)
        self._drag_pos = (px, py)

    def DragStart(self, px, py):
        self.MoveTo(px, py)
        time.sleep(0.05)
        self.Press()
        time.sleep(0.15)  # the frame of selection passes before the first movement
        self._drag_pos = (px, py)

    def DragEnd(self):
        self.Release()
        self._drag_pos = None

    def Key(self, name):
        self._Xdo("windowfocus", "--sync", self.window)
        self._Xdo("key", name)

    # --- captures ---

    def Capture(self, label=None):
        """The window's pixels now; with a label also kept as <work>/<name>-NN-<label>.png."""
        try:
            image = Image(ImageGrab.grab(bbox=(self.x, self.y, self.x + self.width, self.y + self.height),
                                         xdisplay=self.display.name))
        except OSError as error:
            raise E2eFailure(f"{self.name}: capture failed: {error}") from error
        if label:
            self.shots += 1
            image.SavePng(os.path.join(self.work_dir, f"{self.name}-{self.shots:02d}-{label}.png"))
        return image

    def WaitSettled(self, region, timeout=15.0, tolerance=1.0, label=None):
        """Waits until `region` shows the same picture in two captures 0.15 s apart (dialogs have
        finished their animations) and returns the last capture."""
        previous = self.Capture()
        deadline = time.monotonic() + timeout
        while True:
            time.sleep(0.15)
            current = self.Capture()
            if current.Diff(previous, *region) <= tolerance:
                if label:
                    self.shots += 1
                    current.SavePng(os.path.join(self.work_dir, f"{self.name}-{self.shots:02d}-{label}.png"))
                return current
            Check(time.monotonic() < deadline, f"{self.name}: the screen did not settle in {region}")
            self.CheckRunning()
            previous = current

    def WaitChange(self, reference, region, threshold, timeout=15.0):
        """Waits until `region` differs from `reference` by more than `threshold`."""
        holder = {}

        def Changed():
            self.CheckRunning()
            holder["image"] = self.Capture()
            holder["diff"] = holder["image"].Diff(reference, *region)
            return holder["diff"] > threshold

        Check(WaitFor(Changed, timeout, 0.1),
              f"{self.name}: {region} did not change (last difference {holder.get('diff', 0):.1f})")
        return holder["image"]

    # --- process ---

    def CheckRunning(self):
        if self.proc.poll() is not None:
            raise E2eFailure(f"{self.name}: the game ended unexpectedly with status {self.proc.returncode}"
                             f" (see {self.log_path})")

    def WaitExit(self, timeout):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def Stop(self):
        code = StopProcess(self.proc)
        self.log.close()
        return code

    def LogText(self):
        self.log.flush()
        with open(self.log_path, "rb") as f:
            return f.read().decode(errors="replace")


# ---------------------------------------------------------------------------------------------
# 5. Polling
# ---------------------------------------------------------------------------------------------

def WaitFor(predicate, timeout, interval=0.1):
    deadline = time.monotonic() + timeout
    while True:
        if predicate():
            return True
        if time.monotonic() >= deadline:
            return False
        time.sleep(interval)
