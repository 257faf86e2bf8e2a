[
include include_stray.inc
