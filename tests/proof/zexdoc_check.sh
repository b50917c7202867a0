#!/usr/bin/env bash
# Runs the instruction exerciser through cpm-run and checks every group's
# verdict: all OK except the DAA group, whose H flag and non-decimal results
# this processor defines its own way. An unexpected OK fails as surely as an
# unexpected ERROR, and so does a missing, repeated or unknown group.
# Usage: zexdoc_check.sh CPM-RUN ZEXDOC.COM    (exit 77: exerciser absent)
set -uo pipefail

cpm_run=$1
zexdoc=$2
if [ ! -f "$zexdoc" ]; then
  echo "SKIP: the exerciser $zexdoc is not present"
  exit 77
fi

# The exerciser's group names as it prints them (dots pad them to 30).
groups=(
  '<adc,sbc> hl,<bc,de,hl,sp>....'
  'add hl,<bc,de,hl,sp>..........'
  'add ix,<bc,de,ix,sp>..........'
  'add iy,<bc,de,iy,sp>..........'
  'aluop a,nn....................'
  'aluop a,<b,c,d,e,h,l,(hl),a>..'
  'aluop a,<ixh,ixl,iyh,iyl>.....'
  'aluop a,(<ix,iy>+1)...........'
  'bit n,(<ix,iy>+1).............'
  'bit n,<b,c,d,e,h,l,(hl),a>....'
  'cpd<r>........................'
  'cpi<r>........................'
  '<daa,cpl,scf,ccf>.............'
  '<inc,dec> a...................'
  '<inc,dec> b...................'
  '<inc,dec> bc..................'
  '<inc,dec> c...................'
  '<inc,dec> d...................'
  '<inc,dec> de..................'
  '<inc,dec> e...................'
  '<inc,dec> h...................'
  '<inc,dec> hl..................'
  '<inc,dec> ix..................'
  '<inc,dec> iy..................'
  '<inc,dec> l...................'
  '<inc,dec> (hl)................'
  '<inc,dec> sp..................'
  '<inc,dec> (<ix,iy>+1).........'
  '<inc,dec> ixh.................'
  '<inc,dec> ixl.................'
  '<inc,dec> iyh.................'
  '<inc,dec> iyl.................'
  'ld <bc,de>,(nnnn).............'
  'ld hl,(nnnn)..................'
  'ld sp,(nnnn)..................'
  'ld <ix,iy>,(nnnn).............'
  'ld (nnnn),<bc,de>.............'
  'ld (nnnn),hl..................'
  'ld (nnnn),sp..................'
  'ld (nnnn),<ix,iy>.............'
  'ld <bc,de,hl,sp>,nnnn.........'
  'ld <ix,iy>,nnnn...............'
  'ld a,<(bc),(de)>..............'
  'ld <b,c,d,e,h,l,(hl),a>,nn....'
  'ld (<ix,iy>+1),nn.............'
  'ld <b,c,d,e>,(<ix,iy>+1)......'
  'ld <h,l>,(<ix,iy>+1)..........'
  'ld a,(<ix,iy>+1)..............'
  'ld <ixh,ixl,iyh,iyl>,nn.......'
  'ld <bcdehla>,<bcdehla>........'
  'ld <bcdexya>,<bcdexya>........'
  'ld a,(nnnn) / ld (nnnn),a.....'
  'ldd<r> (1)....................'
  'ldd<r> (2)....................'
  'ldi<r> (1)....................'
  'ldi<r> (2)....................'
  'neg...........................'
  '<rrd,rld>.....................'
  '<rlca,rrca,rla,rra>...........'
  'shf/rot (<ix,iy>+1)...........'
  'shf/rot <b,c,d,e,h,l,(hl),a>..'
  '<set,res> n,<bcdehl(hl)a>.....'
  '<set,res> n,(<ix,iy>+1).......'
  'ld (<ix,iy>+1),<b,c,d,e>......'
  'ld (<ix,iy>+1),<h,l>..........'
  'ld (<ix,iy>+1),a..............'
  'ld (<bc,de>),a................'
)
must_fail='<daa,cpl,scf,ccf>.............'

output=$("$cpm_run" "$zexdoc" | tr -d '\r')
status=$?
printf '%s\n' "$output"
echo "----"

faults=0
fault() { echo "FAULT: $*"; faults=$((faults + 1)); }

[ "$status" -eq 0 ] || fault "cpm-run ended with status $status"

declare -A verdict=()
while IFS= read -r line; do
  name=${line:0:30}
  rest=${line:30}
  case $rest in
    '  OK') result=OK ;;
    '  ERROR '*) result=ERROR ;;
    *) continue ;;
  esac
  [ -n "${verdict[$name]+x}" ] && fault "group printed twice: $name"
  verdict[$name]=$result
done <<< "$output"

declare -A known=()
for name in "${groups[@]}"; do
  known[$name]=1
  want=OK
  [ "$name" = "$must_fail" ] && want=ERROR
  got=${verdict[$name]:-missing}
  [ "$got" = "$want" ] || fault "$name: expected $want, got $got"
done
for name in "${!verdict[@]}"; do
  [ -n "${known[$name]+x}" ] || fault "unknown group: $name"
done

# The exerciser's last words; only the processor's HALT message at the warm
# boot may follow them.
tail=${output##*Tests complete}
if [ "$tail" = "$output" ]; then
  fault 'no "Tests complete"'
elif ! [[ $tail =~ ^[[:space:]]*(CPU\ HALTed\ and\ stuck\ at\ PC=0001h)?[[:space:]]*$ ]]; then
  fault "unexpected output after \"Tests complete\": $tail"
fi

ok=0
for v in "${verdict[@]}"; do [ "$v" = OK ] && ok=$((ok + 1)); done
echo "groups: ${#verdict[@]} reported, $ok OK, $((${#verdict[@]} - ok)) ERROR; faults: $faults"
[ "$faults" -eq 0 ]
