"""The firmware update from Python: its failure and its progress lines
turned into calls of the caller's function."""
import os

import pytest

import vorpel
from vorpel import _progress


def test_update_from_a_missing_file_raises_and_restores_stdout(card, tmp_path):
    before = os.fstat(1)
    calls = []
    with pytest.raises(vorpel.VorpelError) as raised:
        card.update(str(tmp_path / "missing.bin"), progress=lambda done, total: calls.append(done))
    assert raised.value.code == vorpel.VORPEL_ERROR_OPEN_FILE
    assert calls == []
    after = os.fstat(1)
    assert (after.st_dev, after.st_ino) == (before.st_dev, before.st_ino)


def test_page_lines_become_progress_calls_and_other_lines_pass(capfd):
    def fake_update():
        # what the library prints while programming, straight to descriptor 1
        os.write(1, b"erasing\r\nwhile 1 tempLen 256 len 256 addr 900000\r\n")
        os.write(1, b"while 2 tempLen 300 len 44 addr 900100\r\nSuccess\r\n")

    calls = []
    _progress.forward_progress(fake_update, lambda done, total: calls.append((done, total)), 300)
    assert calls == [(256, 300), (300, 300)]
    out = capfd.readouterr().out
    assert "erasing" in out and "Success" in out and "tempLen" not in out


def test_a_failure_in_the_update_reaches_the_caller():
    def failing():
        os.write(1, b"while 1 tempLen 256 len 256 addr 900000\r\n")
        raise vorpel.VorpelError(-5075, "read failed")

    calls = []
    with pytest.raises(vorpel.VorpelError) as raised:
        _progress.forward_progress(failing, lambda done, total: calls.append(done), 512)
    assert raised.value.code == -5075 and calls == [256]
