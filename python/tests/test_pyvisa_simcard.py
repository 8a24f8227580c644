"""The simulated card's VISA library as a general VISA client uses it:
Debian's python3-pyvisa lists it, opens it, reads and writes its registers
at every width and in blocks, reads what it tells of itself, locks it
against other sessions, sets and reads session settings and closes it; its
pyvisa-info and pyvisa-shell find and describe it. Skipped where
python3-pyvisa is not installed."""
import math
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

try:
    import pyvisa
    from pyvisa import constants
    from pyvisa.constants import AccessModes, StatusCode
except ImportError:
    pyvisa = None

RESOURCE = "PXI0::10::INSTR"
MODEL_NAME = "Vorpel two-channel pulse and arbitrary-waveform card (simulated)"
LIBRARY_MAKER = "Vorpel simulated card"
FIRMWARE_WORD = 0x1234  # v01.35.04
COMMAND_SECONDS = 60  # a watchdog for the command-line tools, far beyond their run
FIRMWARE_REGISTER = 0x6001A8
# Registers the driver never uses, so this test shares the card with the
# package's other tests without disturbing them.
SCRATCH = 0x100


def _package():
    sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    import vorpel

    return vorpel


def simcard_path():
    """The simulated card's VISA library: the build's, or the one the
    package finds beside the driver library."""
    path = os.environ.get("VORPEL_SIMCARD_LIBRARY")
    return path if path else _package().sim.library_path()


def close_quietly(resource):
    """Closes a session the test may have closed already."""
    try:
        resource.close()
    except pyvisa.errors.InvalidSession:
        pass


def visa_version(text):
    """A "major.minor..." version in VISA's form: major in bits 31..20,
    minor in 19..8."""
    major, minor = (int(part) for part in text.split(".")[:2])
    return (major << 20) | (minor << 8)


@unittest.skipIf(pyvisa is None, "needs pyvisa: install the Debian package python3-pyvisa")
class PyvisaOnTheSimulatedCard(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.rm = pyvisa.ResourceManager(simcard_path())
        cls.bar0 = constants.AddressSpace.pxi_bar0

    @classmethod
    def tearDownClass(cls):
        cls.rm.close()

    def setUp(self):
        self.card = self.rm.open_resource(RESOURCE)
        self.addCleanup(self.card.close)
        for offset in range(SCRATCH, SCRATCH + 16, 4):
            self.addCleanup(self.card.write_memory, self.bar0, offset, 0, 32)

    def assertVisaError(self, status, call, *args, **kwargs):
        with self.assertRaises(pyvisa.VisaIOError) as raised:
            call(*args, **kwargs)
        self.assertEqual(raised.exception.error_code, status)

    def test_lists_and_opens_the_card_as_a_pxi_instrument(self):
        self.assertEqual(self.rm.list_resources(), (RESOURCE,))
        self.assertEqual(self.rm.list_resources("PXI?*INSTR"), (RESOURCE,))
        info = self.rm.resource_info("pxi0::10::instr")
        self.assertEqual(info.interface_type, constants.InterfaceType.pxi)
        self.assertEqual(info.interface_board_number, 0)
        self.assertEqual(info.resource_class, "INSTR")
        self.assertEqual(info.resource_name, RESOURCE)
        self.assertIsInstance(self.card, pyvisa.resources.PXIInstrument)

    def test_reads_the_identity_the_driver_checks(self):
        self.assertEqual(self.card.get_visa_attribute(constants.VI_ATTR_MANF_ID), 45)
        self.assertEqual(self.card.get_visa_attribute(constants.VI_ATTR_MODEL_CODE), 0x301A)
        self.assertEqual((self.card.manufacturer_id, self.card.model_code), (45, 0x301A))

    def test_reads_the_firmware_word_at_every_width(self):
        word = self.card.read_memory(self.bar0, FIRMWARE_REGISTER, 32)
        version = "v%02d.%02d.%02d" % ((word >> 12) & 0xF, (word >> 4) & 0xFF, word & 0xF)
        self.assertEqual(version, "v01.35.04")
        # Little-endian lanes of the same register.
        self.assertEqual(self.card.read_memory(self.bar0, FIRMWARE_REGISTER, 16), word & 0xFFFF)
        self.assertEqual(self.card.read_memory(self.bar0, FIRMWARE_REGISTER + 2, 16), word >> 16)
        self.assertEqual(self.card.read_memory(self.bar0, FIRMWARE_REGISTER, 8), word & 0xFF)
        self.assertEqual(self.card.read_memory(self.bar0, FIRMWARE_REGISTER + 1, 8), (word >> 8) & 0xFF)

    def test_writes_and_reads_back_at_every_width(self):
        for width, offset, value in [
            (8, SCRATCH + 3, 0xA5),
            (16, SCRATCH + 6, 0xBEEF),
            (32, SCRATCH + 4, 0xFFFFFFFE),
            (64, SCRATCH + 8, 0x0123456789ABCDEF),
        ]:
            with self.subTest(width=width):
                self.card.write_memory(self.bar0, offset, value, width)
                self.assertEqual(self.card.read_memory(self.bar0, offset, width), value)

        # A narrow write changes its lane only; 64 bits span two registers,
        # the low word first.
        self.card.write_memory(self.bar0, SCRATCH, 0x11223344, 32)
        self.card.write_memory(self.bar0, SCRATCH + 1, 0xAB, 8)
        self.card.write_memory(self.bar0, SCRATCH + 2, 0xCAFE, 16)
        self.assertEqual(self.card.read_memory(self.bar0, SCRATCH, 32), 0xCAFEAB44)
        self.assertEqual(self.card.read_memory(self.bar0, SCRATCH + 8, 32), 0x89ABCDEF)
        self.assertEqual(self.card.read_memory(self.bar0, SCRATCH + 12, 32), 0x01234567)

    def test_the_timeout_is_kept_per_session(self):
        self.assertEqual(self.card.timeout, 2000)
        other = self.rm.open_resource(RESOURCE)
        self.addCleanup(other.close)
        for timeout in (1500, 0):
            self.card.timeout = timeout
            self.assertEqual(self.card.timeout, timeout)
        self.card.timeout = None  # no limit
        self.assertTrue(math.isinf(self.card.timeout))
        self.assertEqual(other.timeout, 2000)

    def test_refusals_are_visa_statuses(self):
        self.assertVisaError(StatusCode.error_resource_not_found, self.rm.open_resource, "PXI0::99::INSTR")
        self.assertVisaError(StatusCode.error_invalid_resource_name, self.rm.resource_info, "PXI0::::INSTR")
        self.assertVisaError(StatusCode.error_nonsupported_offset_alignment,
                             self.card.read_memory, self.bar0, SCRATCH + 2, 32)
        self.assertVisaError(StatusCode.error_nonsupported_offset_alignment,
                             self.card.write_memory, self.bar0, SCRATCH + 4, 1, 64)
        self.assertVisaError(StatusCode.error_invalid_address_space,
                             self.card.read_memory, constants.AddressSpace.pxi_bar1, SCRATCH, 32)
        self.assertVisaError(StatusCode.error_nonsupported_attribute,
                             self.card.get_visa_attribute, constants.VI_ATTR_PXI_SLOTPATH)
        self.assertVisaError(StatusCode.error_attribute_read_only,
                             self.card.set_visa_attribute, constants.VI_ATTR_MANF_ID, 1)

    def test_describes_itself_and_its_card(self):
        expected = {
            "resource_name": RESOURCE,
            "resource_class": "INSTR",
            "interface_type": constants.InterfaceType.pxi,
            "interface_number": 0,
            "manufacturer_name": "Vorpel",
            "manufacturer_id": 45,
            "model_name": MODEL_NAME,
            "model_code": 0x301A,
            "resource_manufacturer_name": LIBRARY_MAKER,
            "spec_version": 0x00500000,  # VISA 5.0
            "implementation_version": visa_version(_package().library_version()),
            "lock_state": AccessModes.no_lock,
            "source_increment": 1,
            "destination_increment": 1,
            "allow_dma": False,
        }
        for name, value in expected.items():
            with self.subTest(attribute=name):
                self.assertEqual(getattr(self.card, name), value)
        # Where "PXI0::10::INSTR" puts it: bus 0, device 10, function 0, in
        # no chassis or slot; its registers in a memory BAR0 and no other.
        pxi = {"VI_ATTR_PXI_BUS_NUM": 0, "VI_ATTR_PXI_DEV_NUM": 10, "VI_ATTR_PXI_FUNC_NUM": 0,
               "VI_ATTR_PXI_CHASSIS": -1, "VI_ATTR_SLOT": -1, "VI_ATTR_PXI_IS_EXPRESS": False,
               "VI_ATTR_PXI_MEM_TYPE_BAR0": 1, "VI_ATTR_PXI_MEM_TYPE_BAR1": 0, "VI_ATTR_PXI_MEM_TYPE_BAR4": 0,
               "VI_ATTR_RSRC_MANF_ID": 0}
        for name, value in pxi.items():
            with self.subTest(attribute=name):
                self.assertEqual(self.card.get_visa_attribute(getattr(constants, name)), value)
        # The resource manager tells of the library, as pyvisa-info asks it.
        library = self.rm.visalib
        for attribute, value in [(constants.VI_ATTR_RSRC_MANF_NAME, LIBRARY_MAKER),
                                 (constants.VI_ATTR_RSRC_SPEC_VERSION, 0x00500000)]:
            self.assertEqual(library.get_attribute(self.rm.session, attribute), (value, StatusCode.success))

    def test_session_settings_take_only_what_they_mean(self):
        self.card.source_increment = 0
        self.card.allow_dma = True
        self.assertEqual((self.card.source_increment, self.card.allow_dma), (0, True))
        other = self.rm.open_resource(RESOURCE)
        self.addCleanup(other.close)
        self.assertEqual((other.source_increment, other.allow_dma), (1, False))
        self.assertVisaError(StatusCode.error_nonsupported_attribute_state,
                             self.card.set_visa_attribute, constants.VI_ATTR_DEST_INCREMENT, 2)
        self.assertVisaError(StatusCode.error_attribute_read_only,
                             self.card.set_visa_attribute, constants.VI_ATTR_INTF_NUM, 1)

    def test_moves_blocks_at_every_width(self):
        for width, values in [(8, [0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88]),
                              (16, [0xBEEF, 0x0001, 0xFFFF, 0x1234]),
                              (32, [0xFFFFFFFE, 0x01020304]),
                              (64, [0x0123456789ABCDEF, 0xFEDCBA9876543210])]:
            with self.subTest(width=width):
                self.card.move_out(self.bar0, SCRATCH, len(values), values, width)
                self.assertEqual(self.card.move_in(self.bar0, SCRATCH, len(values), width), values)
                # Each element where a single access of that width finds it.
                step = width // 8
                self.assertEqual([self.card.read_memory(self.bar0, SCRATCH + k * step, width)
                                  for k in range(len(values))], values)

        self.assertVisaError(StatusCode.error_nonsupported_offset_alignment,
                             self.card.move_in, self.bar0, SCRATCH + 2, 2, 32)
        # The card answers in the first 4 GiB of BAR0: a block may not run past them.
        self.assertVisaError(StatusCode.error_invalid_length,
                             self.card.move_out, self.bar0, 0xFFFFFFF8, 2, [1, 2], 64)
        self.assertVisaError(StatusCode.error_invalid_address_space,
                             self.card.move_in, constants.AddressSpace.pxi_bar1, SCRATCH, 2, 32)

        # Without incrementing, a move reads or writes one address, as a FIFO.
        self.card.source_increment = 0
        self.assertEqual(self.card.move_in(self.bar0, FIRMWARE_REGISTER, 3, 32), [FIRMWARE_WORD] * 3)
        self.card.destination_increment = 0
        self.card.move_out(self.bar0, SCRATCH, 3, [7, 8, 9], 32)
        self.assertEqual(self.card.read_memory(self.bar0, SCRATCH, 32), 9)
        # The register after it keeps the 64-bit block's high word.
        self.assertEqual(self.card.read_memory(self.bar0, SCRATCH + 4, 32), 0x01234567)

    def test_an_exclusive_lock_keeps_other_sessions_off_the_card(self):
        other = self.rm.open_resource(RESOURCE)
        self.addCleanup(other.close)
        self.card.lock_excl(timeout=0)
        self.assertEqual(other.lock_state, AccessModes.exclusive_lock)
        for call, args in [(other.read_memory, (self.bar0, FIRMWARE_REGISTER, 32)),
                           (other.write_memory, (self.bar0, SCRATCH, 1, 32)),
                           (other.move_in, (self.bar0, SCRATCH, 2, 32)),
                           (other.move_out, (self.bar0, SCRATCH, 2, [1, 2], 16)),
                           (other.lock, (0,)), (other.lock_excl, (0,))]:
            with self.subTest(call=call.__name__):
                self.assertVisaError(StatusCode.error_resource_locked, call, *args)
        # Waiting for it runs out.
        started = time.monotonic()
        self.assertVisaError(StatusCode.error_timeout, other.lock_excl, 100)
        self.assertGreaterEqual(time.monotonic() - started, 0.1)
        # The holder goes on as before, and nests its locks.
        self.assertEqual(self.card.read_memory(self.bar0, FIRMWARE_REGISTER, 32), FIRMWARE_WORD)
        library = self.rm.visalib
        self.assertEqual(library.lock(self.card.session, AccessModes.exclusive_lock, 0, None)[1],
                         StatusCode.success_nested_exclusive)
        self.assertEqual(library.unlock(self.card.session), StatusCode.success_nested_exclusive)
        self.assertEqual(library.unlock(self.card.session), StatusCode.success)
        self.assertEqual(other.read_memory(self.bar0, FIRMWARE_REGISTER, 32), FIRMWARE_WORD)
        self.assertVisaError(StatusCode.error_session_not_locked, self.card.unlock)

    def test_a_shared_lock_admits_the_sessions_with_its_key(self):
        joined = self.rm.open_resource(RESOURCE)
        outside = self.rm.open_resource(RESOURCE)
        self.addCleanup(joined.close)
        self.addCleanup(close_quietly, outside)
        key = self.card.lock(timeout=0)
        self.assertTrue(key)
        self.assertEqual(joined.lock(timeout=0, requested_key=key), key)
        self.assertEqual(outside.lock_state, AccessModes.shared_lock)
        self.assertEqual(joined.read_memory(self.bar0, FIRMWARE_REGISTER, 32), FIRMWARE_WORD)
        self.assertVisaError(StatusCode.error_resource_locked,
                             outside.read_memory, self.bar0, FIRMWARE_REGISTER, 32)
        self.assertVisaError(StatusCode.error_invalid_access_key, outside.lock, 0, "another key")
        self.assertVisaError(StatusCode.error_resource_locked, outside.lock_excl, 0)

        # A session that waits gets the lock once the last holder lets go.
        def release():
            joined.unlock()
            self.card.unlock()

        releaser = threading.Timer(0.2, release)
        releaser.start()
        self.addCleanup(releaser.join)
        outside.lock_excl(timeout=5000)
        self.assertEqual(self.card.lock_state, AccessModes.exclusive_lock)
        self.assertVisaError(StatusCode.error_resource_locked,
                             self.card.read_memory, self.bar0, FIRMWARE_REGISTER, 32)
        # Closing a session lets its locks go.
        outside.close()
        self.assertEqual(self.card.read_memory(self.bar0, FIRMWARE_REGISTER, 32), FIRMWARE_WORD)

    def test_a_lock_keeps_the_driver_off_the_card_too(self):
        vorpel = _package()
        with vorpel.sim.open(reset=False) as driver:
            self.card.lock_excl(timeout=0)
            with self.assertRaises(vorpel.VisaError) as raised:
                driver.firmware_version
            self.card.unlock()
            self.assertEqual(raised.exception.code, vorpel.constants.VORPEL_ERROR_VISA_RSRC_LOCKED)
            self.assertEqual(driver.firmware_version, "v01.35.04")

    def test_an_open_can_ask_for_the_lock(self):
        first = self.rm.open_resource(RESOURCE, access_mode=AccessModes.exclusive_lock, open_timeout=0)
        self.addCleanup(first.close)
        self.assertEqual(first.lock_state, AccessModes.exclusive_lock)
        before = len(self.rm.list_opened_resources())
        self.assertVisaError(StatusCode.error_timeout, self.rm.open_resource, RESOURCE,
                             access_mode=AccessModes.exclusive_lock, open_timeout=50)
        self.assertEqual(len(self.rm.list_opened_resources()), before)
        first.unlock()
        second = self.rm.open_resource(RESOURCE, access_mode=AccessModes.exclusive_lock, open_timeout=0)
        self.addCleanup(second.close)
        self.assertVisaError(StatusCode.error_resource_locked, first.read_memory, self.bar0, FIRMWARE_REGISTER, 32)

    def test_a_closed_session_is_gone(self):
        card = self.rm.open_resource(RESOURCE)
        session = card.session
        card.close()
        # Asked directly: the library itself no longer knows the handle.
        self.assertVisaError(StatusCode.error_invalid_object,
                             self.rm.visalib.in_32, session, self.bar0, FIRMWARE_REGISTER)


if __name__ == "__main__":
    unittest.main()


@unittest.skipIf(pyvisa is None, "needs pyvisa: install the Debian package python3-pyvisa")
class PyvisaToolsFindTheSimulatedCard(unittest.TestCase):
    """pyvisa-info finds the library through a pyvisa configuration file
    (~/.pyvisarc), pyvisa-shell through PYVISA_LIBRARY, as the README says."""

    def run_tool(self, name, environment, commands=None):
        tool = shutil.which(name)
        if tool is None:
            self.skipTest("%s is not on the path (Debian: python3-pyvisa)" % name)
        # A fresh simulated card for the tool, whatever state file the tests share.
        env = dict(os.environ, VORPEL_SIM_STATE="", **environment)
        done = subprocess.run([tool], input=commands, env=env, capture_output=True, text=True,
                              timeout=COMMAND_SECONDS)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout

    def test_pyvisa_info_describes_the_library_named_in_pyvisarc(self):
        with tempfile.TemporaryDirectory() as home:
            with open(os.path.join(home, ".pyvisarc"), "w", encoding="utf-8") as config:
                config.write("[Paths]\nvisa library = %s\n" % simcard_path())
            text = self.run_tool("pyvisa-info", {"HOME": home})
        self.assertIn(simcard_path(), text)
        self.assertIn("Vendor: " + LIBRARY_MAKER, text)
        self.assertNotIn("Could not get more info", text)

    def test_pyvisa_shell_lists_opens_and_describes_the_card(self):
        text = self.run_tool("pyvisa-shell", {"PYVISA_LIBRARY": simcard_path()},
                             "list\nopen 0\nattr model_name\nattr resource_name\nattr\nclose\nexit\n")
        self.assertIn("( 0) " + RESOURCE, text)
        self.assertIn(RESOURCE + " has been opened.", text)
        self.assertIn(MODEL_NAME, text)
        # The table of every attribute: the card's maker and its bus address
        # among them.
        rows = {line.split("|")[1].strip(): line.split("|")[4].strip()
                for line in text.splitlines() if line.startswith("|") and line.count("|") == 5}
        self.assertEqual(rows.get("VI_ATTR_MANF_NAME"), "Vorpel")
        self.assertEqual(rows.get("VI_ATTR_PXI_DEV_NUM"), "10")
        self.assertEqual(rows.get("VI_ATTR_RSRC_NAME"), RESOURCE)
