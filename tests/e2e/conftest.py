"""Options and the fixture of the window tests: a private Xvfb and the games started in it. A test
that fails prints the last lines of each game's output; everything stays in the work folder."""
import os
import shutil
import signal
import sys

import pytest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

# ctest ends a test that overruns with SIGTERM: clean up on the way out.
signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))


def pytest_addoption(parser):
    parser.addoption("--game", required=True, help="the game binary")
    parser.addoption("--assets", required=True, help="the game's assets folder")
    parser.addoption("--work", required=True, help="folder for captures, logs and data (emptied first)")


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    outcome = yield
    report = outcome.get_result()
    if report.when == "call":
        item.call_report = report


class Context:
    def __init__(self, config, display):
        self.game_binary = config.getoption("--game")
        self.assets = config.getoption("--assets")
        self.work = config.getoption("--work")
        self.display = display
        self.games = []

    def Start(self, name, **kwargs):
        game = harness.Game(self.game_binary, self.display, self.work, name, **kwargs)
        self.games.append(game)
        return game


@pytest.fixture
def ctx(request):
    missing = harness.ToolsMissing()
    if missing:
        pytest.skip("not installed: " + ", ".join(missing) + " (tools/setup installs them)")
    work = request.config.getoption("--work")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    display = harness.Display(os.path.join(work, "xvfb.log"))
    context = Context(request.config, display)
    try:
        yield context
    finally:
        report = getattr(request.node, "call_report", None)
        if report is None or report.failed:
            for game in context.games:
                print(f"--- last lines of {game.log_path}")
                print("\n".join(game.LogText().splitlines()[-15:]))
            print(f"captures and logs are in {work}")
        for game in context.games:
            game.Stop()
        display.Stop()
