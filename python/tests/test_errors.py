"""Every status raises its family with the code and the library's texts;
sessions close on the way out and refuse use once closed."""
import os
import subprocess
import sys

import pytest

import vorpel
from vorpel import SessionError, VisaError, VorpelError, WaveformError

from conftest import PACKAGE_ROOT


@pytest.mark.parametrize(
    "make, family, code, text",
    [
        (lambda ch: ch.pulse(period=2.001e-6), WaveformError, -4019,
         "Time parameter does not match resolution requirement."),
        (lambda ch: ch.pulse(level=45.0), WaveformError, -4022, None),
        (lambda ch: ch.pulse(width=1e-6, delay=1.5e-6, period=2e-6), WaveformError, -4002, None),
        (lambda ch: ch.sequence([(99, 1)]), WaveformError, -4004, None),
    ],
)
def test_a_refused_waveform_raises_its_family(channel, make, family, code, text):
    with pytest.raises(family) as raised:
        make(channel)
    error = raised.value
    assert error.code == code
    assert isinstance(error, VorpelError) and isinstance(error, ValueError)
    assert error.message and error.message == channel.card.error_text(code)
    if text:
        assert error.message == text
    # these failures are recorded: the last error is this one
    assert error.last_error[0] == code
    assert str(code) in str(error) and error.function.startswith("Vorpel_")


def test_session_and_channel_refusals_raise_session_error():
    with vorpel.sim.open(channels="0", reset=False) as card:
        with pytest.raises(SessionError) as not_opened:
            card.channel(1).pulse()
        assert not_opened.value.code == vorpel.VORPEL_ERROR_DEVICE_NOT_FOUND
        assert not_opened.value.message == "Device not found."

        card.clear_error()
        with pytest.raises(SessionError) as nothing_built:
            card.channel(0).commit()
        assert nothing_built.value.code == vorpel.VORPEL_ERROR_NO_WAVEFORM
        # an early refusal is not recorded
        assert nothing_built.value.last_error is None


def test_an_unknown_resource_raises_visa_error_without_a_session():
    vorpel.sim.open(reset=False).close()  # the simulated VISA is the one loaded
    with pytest.raises(VisaError) as raised:
        vorpel.open("PXI9::99::INSTR", reset=False)
    assert raised.value.code in (vorpel.VORPEL_ERROR_VISA_RSRC_NFOUND, vorpel.VORPEL_ERROR_VISA_INV_RSRC_NAME)
    assert raised.value.message.startswith("VORPEL_ERROR_VISA_")
    assert raised.value.last_error is None


def test_the_context_manager_closes_on_an_exception():
    with pytest.raises(RuntimeError):
        with vorpel.sim.open(reset=False) as card:
            handle = card.handle
            raise RuntimeError("a test step failed")
    assert card.closed
    # the library no longer knows the handle
    assert vorpel.library().Vorpel_ClearError(handle) == vorpel.VORPEL_ERROR_DEVICE_NOT_FOUND


def test_a_closed_session_is_refused():
    card = vorpel.sim.open(reset=False)
    card.close()
    card.close()  # closing twice is harmless
    for use in (lambda: card.channel(0).commit(), lambda: card.firmware_version,
                lambda: setattr(card.channel(1), "pulse_count", 3)):
        with pytest.raises(SessionError) as raised:
            use()
        assert raised.value.code == vorpel.VORPEL_ERROR_DEVICE_NOT_FOUND


def test_a_missing_library_says_what_was_tried(tmp_path):
    missing = str(tmp_path / "libvorpel-missing.so")
    environment = dict(os.environ, VORPEL_LIBRARY=missing, PYTHONPATH=PACKAGE_ROOT, LD_LIBRARY_PATH="")
    result = subprocess.run([sys.executable, "-c", "import vorpel; vorpel.library()"],
                            env=environment, capture_output=True, text=True, cwd=str(tmp_path))
    assert result.returncode != 0
    assert "LibraryNotFoundError" in result.stderr
    assert "VORPEL_LIBRARY: " + missing in result.stderr
    assert "system library path" in result.stderr
