"""Window tests: the real game in a private X server, driven with the mouse and keys, checked by
captures of its window and by what it stored. One test per ctest case:

    python3 -m pytest test_window.py::test_drag_row --game BIN --assets DIR --work DIR

Sections:
  1. Shared steps  - reaching the title, the stage dialog and a 3 x 3 board
  2. Cases         - one test function per ctest test

Every capture a case takes is kept as PNG in the work folder, with the game's output and layout.
"""
import glob
import json
import os
import re
import sqlite3
import time

import harness
from harness import Check

# A flat or faint region differs from itself by well under these (mean channel difference, 0..255).
SAME = 6.0
CHANGED = 12.0


# ---------------------------------------------------------------------------------------------
# 1. Shared steps
# ---------------------------------------------------------------------------------------------

def Shrink(region, pixels):
    x, y, w, h = region
    return x + pixels, y + pixels, w - 2 * pixels, h - 2 * pixels


def WaitTitle(ctx, game):
    """Waits for the title dialog and returns its settled capture."""
    heading = game.Region("DlgMainMenu", "TitleEnglish")
    harness.Check(harness.WaitFor(lambda: game.Capture().Spread(*heading) > 10, 30.0),
                  f"{game.name}: the title never appeared")
    return game.WaitSettled(heading, label="title")


def TitleToStage(ctx, game):
    """Taps the title screen (on its background, clear of every control) and waits for the stage
    dialog; returns its settled capture."""
    before = game.Capture()
    # Halfway between the bottom of the preview and the top of the start prompt.
    _, preview_top, _, preview_height = game.Region("DlgMainMenu", "Preview")
    _, prompt_top, _, _ = game.Region("DlgMainMenu", "StartText")
    game.Tap(game.width / 2, (preview_top + preview_height + prompt_top) / 2)
    panel = game.Region("DlgSelectStage", "Panel")
    game.WaitChange(before, panel, CHANGED)
    return game.WaitSettled(panel, label="stage")


def StageToBoard(ctx, game, size=3):
    """Picks `size` (3 or 4) on the stage dialog, presses start and waits for the board."""
    before = game.Capture()
    game.TapControl("DlgSelectStage", f"Panel/Sizes/Stage{size}")
    game.WaitSettled(game.Region("DlgSelectStage", "Panel"))
    game.TapControl("DlgSelectStage", "Panel/Start")
    cubes = game.Region("DlgCubeArray", "Board/Cubes")
    game.WaitChange(before, cubes, CHANGED)
    return game.WaitSettled(cubes, label="board")


def CheckCountdownRuns(game, timeout=4.0):
    """The countdown label changes within a few seconds (it shows whole seconds)."""
    timer = game.Region("DlgCubeArray", "Timer/Time")
    first = game.Capture()
    game.WaitChange(first, timer, 3.0, timeout=timeout)


def BoardGeometry(game, size):
    """Window-pixel rectangle of the tile container and the side of one tile."""
    cubes = game.Region("DlgCubeArray", "Board/Cubes")
    return cubes, cubes[2] / size


# ---------------------------------------------------------------------------------------------
# 2. Cases
# ---------------------------------------------------------------------------------------------

def test_title_to_board(ctx):
    """Title, stage dialog with working size toggles, a 3 x 3 board whose countdown runs."""
    game = ctx.Start("flow")
    WaitTitle(ctx, game)
    # With no graphics device here OpenGL could only draw on the CPU: the game draws in software
    # and does not load OpenGL just to find that out.
    if not glob.glob("/dev/dri/*") and not glob.glob("/dev/nvidia*"):
        opengl = sorted(f for f in game.MappedFiles() if f.startswith(("libGL", "libEGL", "swrast", "libLLVM")))
        Check(not opengl, f"OpenGL is loaded without a graphics device: {opengl}")
    stage_shot = TitleToStage(ctx, game)

    # The size toggles answer: picking 4 x 4 changes both toggles, picking 3 x 3 again restores them.
    toggle3 = game.Region("DlgSelectStage", "Panel/Sizes/Stage3")
    toggle4 = game.Region("DlgSelectStage", "Panel/Sizes/Stage4")
    sizes = game.Region("DlgSelectStage", "Panel/Sizes")
    game.TapControl("DlgSelectStage", "Panel/Sizes/Stage4")
    game.WaitChange(stage_shot, toggle4, CHANGED)
    picked4 = game.WaitSettled(sizes, label="stage-4x4")
    Check(picked4.Diff(stage_shot, *toggle3) > CHANGED, "picking 4 x 4 left the 3 x 3 toggle as it was")
    game.TapControl("DlgSelectStage", "Panel/Sizes/Stage3")
    game.WaitChange(picked4, toggle3, CHANGED)
    picked3 = game.WaitSettled(sizes, label="stage-3x3")
    Check(picked3.Diff(stage_shot, *sizes) < SAME, "picking 3 x 3 again does not restore the toggles")
    board_shot = StageToBoard(ctx, game, 3)
    Check(board_shot.Diff(stage_shot, *toggle3) > CHANGED, "the board did not replace the stage dialog")

    cubes, tile = BoardGeometry(game, 3)
    Check(board_shot.Spread(*cubes) > 10, "the board shows no picture")
    Check(board_shot.Spread(*game.Region("DlgCubeArray", "Picture/Image")) > 10, "the reference picture is empty")
    # Nine tiles that differ from one another: a shuffled picture, not a flat fill.
    tiles = [(cubes[0] + int(c * tile) + 4, cubes[1] + int(r * tile) + 4, int(tile) - 8, int(tile) - 8)
             for r in range(3) for c in range(3)]
    distinct = sum(1 for i in range(9) for j in range(i + 1, 9)
                   if board_shot.Diff(board_shot, *tiles[i], dx=tiles[j][0] - tiles[i][0],
                                      dy=tiles[j][1] - tiles[i][1]) > SAME)
    Check(distinct >= 30, f"the 3 x 3 tiles look alike ({distinct} of 36 pairs differ)")
    CheckCountdownRuns(game)
    game.Capture("countdown")


def DragLine(game, cubes, tile, line, cells, vertical, checks):
    """Drags row (or column) `line` by `cells` (may be a half) from its first cell, checking the
    window in the middle of the drag and after the snap. `checks` collects what was seen."""
    left, top, side = cubes[0], cubes[1], cubes[2]
    band = (left, top + side - (line + 1) * tile, side, tile) if not vertical else \
        (left + line * tile, top, tile, side)
    band = Shrink(tuple(int(round(v)) for v in band), 4)
    others = [(left, top, side, band[1] - 4 - top), (left, band[1] + band[3] + 4, side,
                                                     top + side - band[1] - band[3] - 4)]
    if vertical:
        others = [(left, top, band[0] - 4 - left, side), (band[0] + band[2] + 4, top,
                                                          left + side - band[0] - band[2] - 4, side)]
    wrap = tuple(int(round(v)) for v in cubes)
    before = game.WaitSettled(wrap, label="before-drag")

    if vertical:
        x = left + (line + 0.5) * tile
        y0 = top + side - 0.5 * tile  # the bottom cell (row 0)
        game.DragStart(round(x), round(y0))
        points = [(round(x), round(y0 - tile * 0.5)), (round(x), round(y0 - tile * cells))]
    else:
        x0 = left + 0.5 * tile  # the first cell (column 0)
        y = top + side - (line + 0.5) * tile
        game.DragStart(round(x0), round(y))
        points = [(round(x0 + tile * 0.5), round(y)), (round(x0 + tile * cells), round(y))]
    # The board applies no movement up to the frame that takes the press (nor during the lock-out
    # after the last release): on a slow frame the line would trail the pointer. Move once it holds.
    Check(harness.WaitFor(lambda: game.LayoutFile().get("board", {}).get("held"), 10.0, 0.02),
          "the board did not take the press")

    def Shifted(image, amount):
        # How far the band is from `before` moved along the drag by `amount` pixels, give or take one:
        # the line's position is the sum of its per-frame moves in canvas units, and how the moves fell
        # into frames decides on which side of a pixel edge it is drawn.
        near = [int(round(amount)) + d for d in (-1, 0, 1)]
        if vertical:
            return min(image.Diff(before, *band, dy=a, wrap=wrap) for a in near)
        return min(image.Diff(before, *band, dx=-a, wrap=wrap) for a in near)

    # Half a cell: the line follows the pointer, tiles wrap around the far edge, the rest stays.
    # A starved game may show one frame for longer than WaitSettled looks: wait for the picture that
    # is due (a game that never shows it fails the checks below on the last capture).
    game.DragTo(*points[0])
    harness.WaitFor(lambda: Shifted(game.Capture(), tile * 0.5) < SAME, 10.0)
    middle = game.WaitSettled(wrap, label="mid-drag")
    half = Shifted(middle, tile * 0.5)
    checks[("column" if vertical else "row") + " mid-drag"] = (half, Shifted(middle, 0))
    Check(half < SAME and Shifted(middle, 0) > CHANGED,
          f"mid-drag: the line is not half a cell along (difference {half:.1f} moved, "
          f"{Shifted(middle, 0):.1f} in place)")
    for region in others:
        Check(middle.Diff(before, *region) < SAME, "mid-drag: another line moved")

    # The rest of the way, then release: the line snaps to whole cells.
    game.DragTo(*points[1])
    game.DragEnd()
    game.WaitChange(middle, wrap, SAME)
    harness.WaitFor(lambda: Shifted(game.Capture(), tile * round(cells)) < SAME, 10.0)
    after = game.WaitSettled(wrap, label="after-snap")
    moved = Shifted(after, tile * round(cells))
    checks[("column" if vertical else "row") + " snapped"] = (moved, Shifted(after, 0))
    Check(moved < SAME, f"after release the line is not {round(cells)} cell(s) along (difference {moved:.1f})")
    Check(Shifted(after, 0) > CHANGED, "after release the line is back where it started")
    for region in others:
        Check(after.Diff(before, *region) < SAME, "after release another line has moved")
    return after


def test_drag_row(ctx):
    """A row dragged with the mouse follows it, wraps, and snaps to the next cell; then a column."""
    game = ctx.Start("drag")
    WaitTitle(ctx, game)
    TitleToStage(ctx, game)
    StageToBoard(ctx, game, 3)
    cubes, tile = BoardGeometry(game, 3)
    checks = {}
    DragLine(game, cubes, tile, 1, 1, vertical=False, checks=checks)
    time.sleep(0.2)  # past the lock-out that follows a snapped release
    DragLine(game, cubes, tile, 2, 1, vertical=True, checks=checks)
    print("drag differences (moved, in place):", checks)


def test_exit_question(ctx):
    """Escape asks whether to quit; Cancel closes the question and the round goes on; a second
    Escape while it shows does not stack a second one; OK ends the game with status 0."""
    game = ctx.Start("exit")
    WaitTitle(ctx, game)
    TitleToStage(ctx, game)
    board_shot = StageToBoard(ctx, game, 3)
    cubes = game.Region("DlgCubeArray", "Board/Cubes")

    def Ask(times=1):
        shown = game.Capture()
        for _ in range(times):
            game.Key("Escape")
            time.sleep(0.1)
        panel = game.Region("DlgConfirm", "Panel")
        message = game.Region("DlgConfirm", "Panel/Message")
        game.WaitChange(shown, panel, CHANGED)
        question = game.WaitSettled(panel, label="exit-question")
        Check(question.Spread(*message) > 5, "the exit question shows no text")
        return question

    def CancelAndCheck():
        game.TapControl("DlgConfirm", "Panel/Cancel")
        # The board comes back as it was: nothing under the question has changed.
        Check(harness.WaitFor(lambda: game.Capture().Diff(board_shot, *cubes) < SAME, 10.0),
              "after Cancel the board is not shown as it was")
        game.WaitSettled(cubes, label="after-cancel")
        CheckCountdownRuns(game)

    Ask()
    CancelAndCheck()
    Ask(times=2)
    CancelAndCheck()
    Ask()
    game.TapControl("DlgConfirm", "Panel/OK")
    code = game.WaitExit(10.0)
    Check(code is not None, "OK did not end the game")
    Check(code == 0, f"the game ended with status {code} after OK")


def test_chinese(ctx):
    """--lang zh-Hans shows the Chinese title image and Chinese texts where English shows English."""
    shots = {}
    for lang in ("en", "zh-Hans"):
        game = ctx.Start("lang-" + lang, lang=lang)
        shot = WaitTitle(ctx, game)
        # Both title images share this area; the Chinese one is taller.
        english, chinese = game.Region("DlgMainMenu", "TitleEnglish"), game.Region("DlgMainMenu", "TitleChinese")
        left, top = min(english[0], chinese[0]), min(english[1], chinese[1])
        right = max(english[0] + english[2], chinese[0] + chinese[2])
        bottom = max(english[1] + english[3], chinese[1] + chinese[3])
        heading = (left, top, right - left, bottom - top)
        hint = game.Region("DlgMainMenu", "Hint")
        game.Key("Escape")
        panel = game.Region("DlgConfirm", "Panel")
        message = game.Region("DlgConfirm", "Panel/Message")
        game.WaitChange(shot, panel, CHANGED)
        question = game.WaitSettled(panel, label="exit-question")
        shots[lang] = (shot, question)
        game.Stop()
    (en_title, en_question), (zh_title, zh_question) = shots["en"], shots["zh-Hans"]
    heading_diff = zh_title.Diff(en_title, *heading)
    hint_diff = zh_title.Diff(en_title, *hint)
    message_diff = zh_question.Diff(en_question, *message)
    print(f"differences zh-Hans / en: title {heading_diff:.1f}, hint {hint_diff:.1f}, question {message_diff:.1f}")
    Check(heading_diff > CHANGED, "the Chinese title looks like the English one")
    Check(zh_title.Spread(*heading) > 10, "the Chinese title area is empty")
    Check(hint_diff > 2.0 and zh_title.Spread(*hint) > 3, "the hint text is not in Chinese")
    Check(message_diff > 2.0 and zh_question.Spread(*message) > 3, "the exit question is not in Chinese")


def ReadStore(path, query):
    """Rows of a query on one of the game's SQLite stores, opened read-only (the game may be
    writing it)."""
    db = sqlite3.connect(f"file:{path}?mode=ro", uri=True, timeout=5.0)
    try:
        return db.execute(query).fetchall()
    finally:
        db.close()


def WaitFrame(game, folder, name, timeout):
    """Waits for the self-player's PNG frame "NN-<name>.png" and returns its path."""
    found = []

    def Written():
        game.CheckRunning()
        found[:] = sorted(glob.glob(os.path.join(folder, f"[0-9][0-9]-{name}.png")))
        return bool(found)

    Check(harness.WaitFor(Written, timeout, 0.2), f"{game.name}: no '{name}' frame within {timeout:.0f} s")
    time.sleep(0.2)  # the file is complete once the frame after it has been presented
    return found[0]


def Autoplay(ctx, size, speed):
    """--autoplay solves a size x size round in the window and reaches the end screen; the score is
    stored as the best score and on the local leaderboard, and the board's screenshot is a PNG of
    the window's size."""
    frames = os.path.join(ctx.work, "frames")
    label = f"{size}x{size}"
    game = ctx.Start(f"auto{label}", args=["--autoplay", "--autoplay-size", str(size),
                                           "--autoplay-speed", str(speed), "--frames-out", frames])
    WaitFrame(game, frames, f"board-{label}", 30.0)
    board_shot = game.Capture("board")
    # Generous for a slow machine: the round itself has 30 x N + 30 s on its countdown.
    end_frame = harness.LoadPng(WaitFrame(game, frames, f"end-{label}", 30.0 * size + 30))
    Check((end_frame.width, end_frame.height) == (game.width, game.height),
          f"the end frame is {end_frame.width} x {end_frame.height}, the window {game.width} x {game.height}")

    # The window shows the end screen the game drew (an interstitial may come and go first).
    whole = (0, 0, game.width, game.height)
    shown = {}

    def ShowsEndScreen():
        shown["image"] = game.Capture()
        shown["diff"] = shown["image"].Diff(end_frame, *whole)
        return shown["diff"] < SAME

    Check(harness.WaitFor(ShowsEndScreen, 15.0, 0.2),
          f"the window does not show the end screen (difference {shown.get('diff', 0):.1f})")
    end_shot = game.WaitSettled(whole, label="end-screen")
    panel = game.Region("DlgGameEndShow", "Panel")
    Check(end_shot.Diff(board_shot, *panel) > CHANGED, "the end screen looks like the board")
    for path, what in (("Panel/Score", "score"), ("Panel/HighScore", "best score"),
                       ("Panel/Badge", "success badge"), ("Panel/ThumbFrame/Thumb", "screenshot thumbnail")):
        Check(end_shot.Spread(*game.Region("DlgGameEndShow", path)) > 8, f"the end screen shows no {what}")

    data = game.data_dir
    best = ReadStore(os.path.join(data, "prefs.sqlite"), "SELECT value FROM prefs WHERE key = 'HighestScore'")
    Check(len(best) == 1, f"no HighestScore stored: {best}")
    score = int(best[0][0])
    Check(score >= 2000, f"the best score after a won round is {score}, below 2000")
    with open(os.path.join(ctx.assets, "config", "app.json"), encoding="utf-8") as f:
        board_id = json.load(f)["GPGSIds"][f"leaderboard_{size}__{size}"]
    rows = ReadStore(os.path.join(data, "leaderboard.sqlite"), "SELECT board, score FROM scores")
    Check(rows == [(board_id, score)], f"the local leaderboard holds {rows}, expected [({board_id!r}, {score})]")
    width, height, _ = harness.ReadPngInfo(os.path.join(data, "ScreenShot.png"))
    Check((width, height) == (game.width, game.height),
          f"ScreenShot.png is {width} x {height}, the window {game.width} x {game.height}")
    Check(harness.LoadPng(os.path.join(data, "ScreenShot.png")).Spread(*whole) > 10, "ScreenShot.png is blank")

    # Quitting through the exit question ends the game cleanly and keeps what it stored.
    game.Key("Escape")
    panel = game.Region("DlgConfirm", "Panel")
    game.WaitChange(end_shot, panel, CHANGED)
    game.WaitSettled(panel, label="exit-question")
    game.TapControl("DlgConfirm", "Panel/OK")
    code = game.WaitExit(10.0)
    Check(code == 0, f"the game ended with status {code} after OK")
    best = ReadStore(os.path.join(data, "prefs.sqlite"), "SELECT value FROM prefs WHERE key = 'HighestScore'")
    Check(best and int(best[0][0]) == score, f"after quitting HighestScore is {best}, expected {score}")
    # The round's score as the end screen shows it (the game's output is complete once it ended).
    match = re.search(rf"autoplay round 1: {size} x {size} (won|lost), score (-?\d+)", game.LogText())
    Check(match, "the game did not report the round's result")
    Check(match.group(1) == "won", f"the {label} round was lost")
    Check(int(match.group(2)) == score, f"the round scored {match.group(2)}, HighestScore is {score}")


def SolveSmallBoard(tiles, n):
    """Shortest list of one-cell turns (is_row, line, +1 or -1) that brings every tile home, by a
    breadth-first search (small boards only: 181,440 arrangements at 3 x 3). Row 0 is the bottom
    row; +1 turns a row to the right, a column upwards."""
    def Turn(state, is_row, line, step):
        out = list(state)
        for k in range(n):
            if is_row:
                out[line * n + (k + step) % n] = state[line * n + k]
            else:
                out[((k + step) % n) * n + line] = state[k * n + line]
        return tuple(out)

    start, goal = tuple(tiles), tuple(range(n * n))
    moves = [(is_row, line, step) for is_row in (True, False) for line in range(n) for step in (1, -1)]
    parent = {start: None}
    frontier = [start]
    while goal not in parent and frontier:
        following = []
        for state in frontier:
            for move in moves:
                nxt = Turn(state, *move)
                if nxt not in parent:
                    parent[nxt] = (state, move)
                    following.append(nxt)
        frontier = following
    Check(goal in parent, "the board cannot be solved by turning lines")
    plan, state = [], goal
    while parent[state] is not None:
        state, move = parent[state]
        plan.append(move)
    return plan[::-1]


def KeyTo(game, dialog, path, tries=40):
    """Tab until the game reports the focus on `path` of `dialog`, then Enter."""
    for _ in range(tries):
        before = game.LayoutFile().get("focus")
        if before == [dialog, path]:
            break
        game.Key("Tab")
        harness.WaitFor(lambda: game.LayoutFile().get("focus") not in (None, before), 2.0, 0.02)
    Check(game.LayoutFile().get("focus") == [dialog, path], f"Tab never reached {dialog} {path}")
    game.Key("Return")


def test_keyboard_3x3(ctx):
    """A whole 3 x 3 round with the keyboard alone: Tab and Enter through the title and the size
    screen, the arrows and Shift on the board, the end screen's menu back to the title."""
    game = ctx.Start("keys")
    WaitTitle(ctx, game)
    game.Key("Tab")
    Check(harness.WaitFor(lambda: game.LayoutFile().get("focus") is not None, 5.0, 0.05),
          "Tab shows no focus on the title")
    game.Capture("title-focus")
    game.Key("Return")
    game.Region("DlgSelectStage", "Panel")
    KeyTo(game, "DlgSelectStage", "Panel/Start")
    game.Region("DlgCubeArray", "Board/Cubes")
    Check(harness.WaitFor(lambda: "board" in game.LayoutFile(), 15.0, 0.1), "the board is not being played")
    game.Key("Right")  # shows the cursor
    Check(harness.WaitFor(lambda: game.LayoutFile().get("board", {}).get("cursor") is not None, 5.0, 0.05),
          "no cursor on the board")
    game.Capture("cursor")
    board = game.LayoutFile()["board"]
    n = board["size"]
    Check(n == 3, f"the board is {n} x {n}")
    plan = SolveSmallBoard(board["tiles"], n)
    Check(plan, "the board was already solved")
    for number, (is_row, line, step) in enumerate(plan):
        def Cursor():
            return game.LayoutFile().get("board", {}).get("cursor")
        for key, axis in (("Up", 0), ("Right", 1)):
            if (axis == 0) != is_row:
                continue
            for _ in range(n):
                if Cursor() and Cursor()[axis] == line:
                    break
                before = Cursor()
                game.Key(key)
                harness.WaitFor(lambda: Cursor() != before, 2.0, 0.02)
            Check(Cursor() and Cursor()[axis] == line, f"the cursor did not reach line {line}")
        tiles = game.LayoutFile()["board"]["tiles"]
        game.Key("shift+" + (("Right" if step > 0 else "Left") if is_row else ("Up" if step > 0 else "Down")))
        last = number == len(plan) - 1
        Check(harness.WaitFor(lambda: last and "DlgGameEndShow" in game.Layout()
                              or game.LayoutFile().get("board", {}).get("tiles", tiles) != tiles, 10.0, 0.05),
              f"move {number + 1} of {len(plan)} did not turn the line")
    end_panel = game.Region("DlgGameEndShow", "Panel", timeout=20.0)
    game.WaitSettled(end_panel, label="end-screen")
    best = ReadStore(os.path.join(game.data_dir, "prefs.sqlite"),
                     "SELECT value FROM prefs WHERE key = 'HighestScore'")
    Check(best and int(best[0][0]) >= 2000, f"a won round stored HighestScore {best}")
    KeyTo(game, "DlgGameEndShow", "Panel/Menu")
    game.Region("DlgMenu", "Panel")
    KeyTo(game, "DlgMenu", "Panel/MainMenu")
    Check(harness.WaitFor(lambda: "DlgMainMenu" in game.Layout() and "DlgCubeArray" not in game.Layout(), 15.0),
          "the menu did not go back to the title")
    game.Capture("title-again")


# The pace is raised for the larger board so that the test stays short.
def test_autoplay_3x3(ctx):
    Autoplay(ctx, 3, 1)


def test_autoplay_5x5(ctx):
    Autoplay(ctx, 5, 3)
