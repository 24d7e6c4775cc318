"""Drives the real game binary in a private X server.

Sections:
  1. Processes      - child processes that die with the test (Xvfb, the game)
  2. Images         - XWD capture decoding, region measures, PNG reading, writing and checking
  3. Display        - a private Xvfb on a free display number
  4. Game           - one run of the game: window, canvas geometry, mouse and keys, captures
  5. Polling        - waiting for a condition with a time limit instead of fixed sleeps
  6. Layout         - where a node of a dialog template lies on the canvas

Only the Python standard library, Xvfb, xdotool and xwd are used.
"""
import ctypes
import json
import os
import select
import signal
import struct
import subprocess
import time
import zlib

SKIP = 77  # ctest's SKIP_RETURN_CODE: the X tools are not installed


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
    """An RGB picture, rows from the top, three channel planes of width * height bytes."""

    def __init__(self, width, height, r, g, b):
        self.width, self.height = width, height
        self.r, self.g, self.b = r, g, b

    @staticmethod
    def FromXwd(data):
        (header_size, _version, pixmap_format, depth, width, height, _xoff, byte_order, _unit,
         _bit_order, _pad, bits_per_pixel, bytes_per_line, _vclass, red_mask, green_mask, blue_mask,
         _bits_rgb, _cmap_entries, ncolors) = struct.unpack(">20I", data[:80])
        Check(pixmap_format == 2 and bits_per_pixel == 32 and depth >= 24,
              f"unexpected XWD format {pixmap_format}/{bits_per_pixel}/{depth}")
        start = header_size + ncolors * 12
        pixels = data[start:start + bytes_per_line * height]
        Check(len(pixels) == bytes_per_line * height, "truncated XWD capture")
        if bytes_per_line != width * 4:
            pixels = b"".join(pixels[y * bytes_per_line:y * bytes_per_line + width * 4] for y in range(height))

        def Plane(mask):
            shift = (mask & -mask).bit_length() - 1
            index = shift // 8 if byte_order == 0 else 3 - shift // 8
            return pixels[index::4]

        return Image(width, height, Plane(red_mask), Plane(green_mask), Plane(blue_mask))

    def _Rows(self, x, y, w, h):
        x0, y0 = max(0, int(x)), max(0, int(y))
        x1, y1 = min(self.width, int(x + w)), min(self.height, int(y + h))
        return x0, y0, x1, y1

    def Spread(self, x, y, w, h):
        """Standard deviation of the brightness of a region: 0 for a flat fill."""
        x0, y0, x1, y1 = self._Rows(x, y, w, h)
        values = []
        for row in range(y0, y1):
            a, b = row * self.width + x0, row * self.width + x1
            values.extend(r + g + bl for r, g, bl in zip(self.r[a:b], self.g[a:b], self.b[a:b]))
        if not values:
            return 0.0
        mean = sum(values) / len(values)
        return (sum((v - mean) ** 2 for v in values) / len(values)) ** 0.5 / 3

    def Diff(self, other, x, y, w, h, dx=0, dy=0, wrap=None, step=2):
        """Mean absolute channel difference between this region and `other`'s region moved by
        (dx, dy). With wrap = (x, y, w, h) the position in `other` is taken cyclically within that
        rectangle (a line that wrapped around the board)."""
        x0, y0, x1, y1 = self._Rows(x, y, w, h)
        total, count = 0, 0
        for row in range(y0, y1, step):
            orow = row + dy
            if wrap:
                orow = wrap[1] + (orow - wrap[1]) % wrap[3]
            if not 0 <= orow < other.height:
                continue
            for col in range(x0, x1, step):
                ocol = col + dx
                if wrap:
                    ocol = wrap[0] + (ocol - wrap[0]) % wrap[2]
                if not 0 <= ocol < other.width:
                    continue
                i, j = row * self.width + col, orow * other.width + ocol
                total += (abs(self.r[i] - other.r[j]) + abs(self.g[i] - other.g[j])
                          + abs(self.b[i] - other.b[j]))
                count += 3
        return total / max(1, count)

    def SavePng(self, path):
        raw = bytearray()
        for y in range(self.height):
            raw.append(0)
            a = y * self.width
            row = bytearray(self.width * 3)
            row[0::3], row[1::3], row[2::3] = self.r[a:a + self.width], self.g[a:a + self.width], self.b[a:a + self.width]
            raw += row

        def Chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(Chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)))
            f.write(Chunk(b"IDAT", zlib.compress(bytes(raw), 6)))
            f.write(Chunk(b"IEND", b""))


def _Unfilter(raw, width, height, channels):
    """Undoes the PNG row filters of 8-bit data; returns the rows joined, without filter bytes."""
    stride = width * channels
    out = bytearray(stride * height)
    prev = bytearray(stride)
    pos = 0
    for y in range(height):
        kind = raw[pos]
        row = bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        if kind == 1:
            for i in range(channels, stride):
                row[i] = (row[i] + row[i - channels]) & 0xFF
        elif kind == 2:
            row = bytearray((a + b) & 0xFF for a, b in zip(row, prev))
        elif kind == 3:
            for i in range(stride):
                left = row[i - channels] if i >= channels else 0
                row[i] = (row[i] + ((left + prev[i]) >> 1)) & 0xFF
        elif kind == 4:
            for i in range(stride):
                a = row[i - channels] if i >= channels else 0
                b = prev[i]
                c = prev[i - channels] if i >= channels else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        elif kind != 0:
            raise E2eFailure(f"unknown PNG filter {kind}")
        out[y * stride:(y + 1) * stride] = row
        prev = row
    return bytes(out)


def LoadPng(path):
    """The PNG file at `path` as an Image (8-bit grey, RGB or RGBA, not interlaced)."""
    width, height, colour, raw = _ReadPng(path)
    channels = {0: 1, 2: 3, 4: 2, 6: 4}[colour]
    pixels = _Unfilter(raw, width, height, channels)
    if channels < 3:
        grey = pixels[0::channels]
        return Image(width, height, grey, grey, grey)
    return Image(width, height, pixels[0::channels], pixels[1::channels], pixels[2::channels])


def ReadPngInfo(path):
    """Checks a PNG file completely (signature, chunk CRCs, IHDR, the compressed data and its
    length) and returns (width, height, colour type). Raises E2eFailure on any fault."""
    width, height, colour, _raw = _ReadPng(path)
    return width, height, colour


def _ReadPng(path):
    with open(path, "rb") as f:
        data = f.read()
    Check(data[:8] == b"\x89PNG\r\n\x1a\n", f"{path}: not a PNG signature")
    pos, ihdr, idat, ended = 8, None, bytearray(), False
    while pos + 8 <= len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        Check(len(body) == length and pos + 12 + length <= len(data), f"{path}: truncated chunk {kind!r}")
        (crc,) = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        Check(crc == zlib.crc32(kind + body), f"{path}: bad CRC in chunk {kind!r}")
        if kind == b"IHDR":
            ihdr = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            ended = True
            break
        pos += 12 + length
    Check(ihdr is not None and ended, f"{path}: IHDR or IEND missing")
    width, height, bit_depth, colour, _comp, _filter, interlace = ihdr
    Check(bit_depth == 8 and interlace == 0, f"{path}: unexpected bit depth {bit_depth} / interlace {interlace}")
    channels = {0: 1, 2: 3, 4: 2, 6: 4}.get(colour)
    Check(channels is not None, f"{path}: unexpected colour type {colour}")
    raw = zlib.decompress(bytes(idat))
    Check(len(raw) == height * (1 + width * channels), f"{path}: image data does not match {width} x {height}")
    return width, height, colour, raw


# ---------------------------------------------------------------------------------------------
# 3. Display
# ---------------------------------------------------------------------------------------------

def ToolsMissing():
    from shutil import which
    return [tool for tool in ("Xvfb", "xdotool", "xwd") if which(tool) is None]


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

CANVAS_WIDTH = 720.0


class Game:
    """One run of the game binary in `display`, with its own data folder."""

    def __init__(self, binary, display, work_dir, name, args=(), width=540, height=960, lang="en"):
        self.display, self.work_dir, self.name = display, work_dir, name
        self.data_dir = os.path.join(work_dir, name + "-data")
        os.makedirs(self.data_dir, exist_ok=True)
        self.log_path = os.path.join(work_dir, name + ".log")
        self.shots = 0
        env = display.Env()
        env.update(SDL_AUDIODRIVER="dummy", LANG="C.UTF-8", LC_ALL="C.UTF-8")
        env.pop("SDL_VIDEODRIVER", None)
        command = [binary, "--data-dir", self.data_dir, "--width", str(width), "--height", str(height)]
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

    # --- window and geometry ---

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

    @property
    def scale(self):
        return self.width / CANVAS_WIDTH

    @property
    def canvas_height(self):
        return self.height / self.scale

    def CanvasToWindow(self, cx, cy):
        """Canvas units (720 wide, y up) to window pixels (y down)."""
        return cx * self.scale, (self.canvas_height - cy) * self.scale

    def CanvasRect(self, left, bottom, right, top):
        """A canvas rectangle as a window-pixel region (x, y, w, h)."""
        x0, y0 = self.CanvasToWindow(left, top)
        x1, y1 = self.CanvasToWindow(right, bottom)
        return int(round(x0)), int(round(y0)), int(round(x1 - x0)), int(round(y1 - y0))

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

    def TapCanvas(self, cx, cy):
        self.Tap(*self.CanvasToWindow(cx, cy))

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
        result = subprocess.run(["xwd", "-silent", "-id", self.window], env=self.display.Env(),
                                capture_output=True)
        Check(result.returncode == 0, f"xwd failed: {result.stderr.decode(errors='replace').strip()}")
        image = Image.FromXwd(result.stdout)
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


# ---------------------------------------------------------------------------------------------
# 6. Layout
# ---------------------------------------------------------------------------------------------

class Layout:
    """Canvas rectangles of the nodes of a dialog template ("UIPrefabs/<name>.json"), laid out
    with the anchor model on a canvas 720 units wide and `canvas_height` high, y up."""

    def __init__(self, assets_dir, dialog):
        with open(os.path.join(assets_dir, "UIPrefabs", dialog + ".json"), encoding="utf-8") as f:
            self.root = json.load(f)
        self.dialog = dialog

    @staticmethod
    def _Place(node, parent):
        left, bottom, right, top = parent
        rect = node.get("rect", {})
        a_min, a_max = rect.get("anchorMin", [0.5, 0.5]), rect.get("anchorMax", [0.5, 0.5])
        pivot, pos = rect.get("pivot", [0.5, 0.5]), rect.get("anchoredPosition", [0, 0])
        size_delta = rect.get("sizeDelta", [100, 100])
        out = []
        for axis, (lo, hi) in enumerate(((left, right), (bottom, top))):
            a0 = lo + a_min[axis] * (hi - lo)
            a1 = lo + a_max[axis] * (hi - lo)
            size = (a1 - a0) + size_delta[axis]
            pivot_at = a0 + (a1 - a0) * pivot[axis] + pos[axis]
            out.append((pivot_at - size * pivot[axis], pivot_at + size * (1 - pivot[axis])))
        return out[0][0], out[1][0], out[0][1], out[1][1]

    def Rect(self, path, canvas_height):
        """(left, bottom, right, top) in canvas units of the node at `path` ("Board/Cubes"; "" is
        the dialog's root)."""
        node = self.root
        rect = self._Place(node, (0.0, 0.0, CANVAS_WIDTH, canvas_height))
        for name in filter(None, path.split("/")):
            children = [c for c in node.get("children", []) if c.get("name") == name]
            Check(children, f"{self.dialog}: no node {path}")
            node = children[0]
            rect = self._Place(node, rect)
        return rect

    def Center(self, path, canvas_height):
        left, bottom, right, top = self.Rect(path, canvas_height)
        return (left + right) / 2, (bottom + top) / 2
