# Sourced by the end-to-end shell scripts: looks at the screen of the private X server and at
# pictures taken of it.
near() { (( $1 - $2 <= 3 && $2 - $1 <= 3 )); }
# The overlay's outline colour (#2080F0, give or take the composing) at a pixel of a picture.
blue() {  # blue <picture> <x> <y>
  set -- $(convert "$1" -crop 1x1+"$2"+"$3" -format '%[fx:round(255*r)] %[fx:round(255*g)] %[fx:round(255*b)]' info: 2>/dev/null)
  [ $# = 3 ] && near "$1" 32 && near "$2" 128 && near "$3" 240
}
not_blue() { ! blue "$@"; }
# A handle of the overlay's region (#2080F0) at the point, e.g. 3 px above the middle of the
# region's top edge: the drag that made the region was taken and the annotate phase began.
# While the region is being dragged its edge is a plain line.
handle_at() {  # handle_at <x> <y>
  set -- $(import -window root -crop 1x1+"$1"+"$2" -format '%[fx:round(255*r)] %[fx:round(255*g)] %[fx:round(255*b)]' info:)
  [ $# = 3 ] && [ "$1" -lt 80 ] && [ "$3" -gt 200 ]
}
