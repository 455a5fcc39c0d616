"""Writes a copy of a font as an older release of the same family (head.fontRevision lowered).

usage: make_older_release.py SOURCE TARGET REVISION
"""
import sys

from fontTools.ttLib import TTFont


def main():
    source, target, revision = sys.argv[1], sys.argv[2], float(sys.argv[3])
    font = TTFont(source)
    font["head"].fontRevision = revision
    for record in font["name"].names:
        if record.nameID == 5:  # the version string
            record.string = "Version %.2f" % revision
    font.save(target)


if __name__ == "__main__":
    main()
