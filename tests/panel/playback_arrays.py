"""What the Python package makes of a simulated card's playback: reads the
card's CSV (vorpelsim_PlaybackCsv) from the file named first and prints, as
JSON, the package's break points for one play of each pattern ("time",
"level") and its level_at for each further time given ("at")."""
import json
import sys

from vorpel.sim import Playback

with open(sys.argv[1], encoding="utf-8") as played:
    playback = Playback(played.read(), max_repeats=1)
print(json.dumps({"time": playback.time, "level": playback.level,
                  "at": [playback.level_at(float(seconds)) for seconds in sys.argv[2:]]}))
