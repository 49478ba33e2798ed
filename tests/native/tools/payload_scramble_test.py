"""The payload scramble of tools/payloadscramble.py against the installer's
reader (installer/src/Common/ScriptEngine/PayloadScramble.cpp): the stored
head of the 7z signature that both sides' tests hold, the round trip, and
what neither direction accepts.

  python3 -m unittest discover -s tests/native/tools -p '*_test.py'
"""
import os
import sys
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import payloadscramble  # noqa: E402

# What extract_functions_tests reads at the head of the packed resource.
STORED_SIGNATURE = bytes([0x57, 0xE3, 0x2A, 0x10, 0xE6, 0x16])


class FakeImage:
    def __init__(self, resources):
        self._resources = resources

    def resources(self):
        return self._resources


class PayloadScrambleTest(unittest.TestCase):
    def test_stored_head_matches_the_installers_reader(self):
        archive = payloadscramble.SIGNATURE + bytes(range(40))
        stored = payloadscramble.scramble(archive)
        self.assertEqual(stored[:6], STORED_SIGNATURE)
        self.assertEqual(stored[6:], archive[6:])
        self.assertEqual(payloadscramble.unscramble(stored), archive)

    def test_round_trip_of_archives_with_short_and_long_tails(self):
        for tail in (b"", b"\0", bytes(range(256)) * 3):
            with self.subTest(tail=len(tail)):
                archive = payloadscramble.SIGNATURE + tail
                self.assertEqual(payloadscramble.unscramble(payloadscramble.scramble(archive)), archive)

    def test_refuses_what_is_no_archive_or_no_stored_payload(self):
        cases = (
            (payloadscramble.scramble, b"PK\3\4" + bytes(20), "not a 7z archive"),
            (payloadscramble.scramble, b"7z", "not a 7z archive"),
            (payloadscramble.unscramble, payloadscramble.SIGNATURE + bytes(8), "plain 7z archive"),
            (payloadscramble.unscramble, STORED_SIGNATURE[:5], "shorter than its head"),
        )
        for direction, data, message in cases:
            with self.subTest(direction=direction.__name__, data=data):
                with self.assertRaisesRegex(ValueError, message):
                    direction(data)

    def test_installer_archive_reads_the_payload_resource(self):
        archive = payloadscramble.SIGNATURE + b"body"
        image = FakeImage({("_7Z", "APP.7Z"): payloadscramble.scramble(archive), ("LUA", "X"): b""})
        self.assertEqual(payloadscramble.installer_archive(image), archive)
        with self.assertRaisesRegex(ValueError, "no _7Z resource APP.7Z"):
            payloadscramble.installer_archive(FakeImage({}))


if __name__ == "__main__":
    unittest.main()
