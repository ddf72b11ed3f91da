# A backtrace at every allocation that bench_frames counts.
set pagination off
set print frame-arguments none
break countedAllocationHook
commands
silent
printf "counted allocation of %lu bytes\n", $rdi
bt 8
continue
end
run
