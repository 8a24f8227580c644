"""A status's text without a session: a failed open says what went wrong in
words, not only the constant's name."""
import os
import subprocess
import sys
import tempfile
import unittest

import support
import vorpel
from vorpel.errors import status_text

LIBRARY_NFOUND_TEXT = "A code library required by VISA could not be located or loaded."


class StatusTextTest(unittest.TestCase):
    def test_texts_of_driver_statuses_and_of_numbers_without_one(self):
        cases = [
            (vorpel.VORPEL_ERROR_DEVICE_NOT_FOUND, "Device not found."),
            (vorpel.VORPEL_ERROR_VISA_LIBRARY_NFOUND, LIBRARY_NFOUND_TEXT),
            (0, "Success."),
            (12345, "Unknown system error"),
        ]
        for code, text in cases:
            with self.subTest(code=code):
                self.assertEqual(status_text(code), text)

    def test_an_unknown_resource_is_explained_in_words(self):
        vorpel.sim.open(reset=False).close()  # the simulated VISA is the one loaded
        with self.assertRaises(vorpel.VisaError) as raised:
            vorpel.open("PXI9::99::INSTR", reset=False)
        error = raised.exception
        self.assertEqual(error.code, vorpel.VORPEL_ERROR_VISA_RSRC_NFOUND)
        self.assertIn("-5005: VORPEL_ERROR_VISA_RSRC_NFOUND: Insufficient location information", str(error))
        self.assertIsNone(error.last_error)

    def test_a_missing_visa_library_is_explained_in_words(self):
        # Its own process: a VISA library once loaded stays loaded.
        with tempfile.TemporaryDirectory() as scratch:
            environment = dict(os.environ, PYTHONPATH=support.IMPORT_ROOT,
                               VORPEL_VISA_LIBRARY=os.path.join(scratch, "libvisa-missing.so"))
            result = subprocess.run(
                [sys.executable, "-c", "import vorpel; vorpel.open('PXI0::10::INSTR', reset=False)"],
                env=environment, capture_output=True, text=True, cwd=scratch)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("-5071: VORPEL_ERROR_VISA_LIBRARY_NFOUND: " + LIBRARY_NFOUND_TEXT, result.stderr)


if __name__ == "__main__":
    unittest.main()
