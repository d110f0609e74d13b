# The warnings of every build of ours. A switch over one of our enums that
# misses a value is an error in every build, not only under TAVIMO_WERROR:
# the code ties a text, a code or a step to each value by such a switch, so
# that a value added without its case does not compile (a plain build would
# otherwise take it and fall through to whatever follows the switch at run
# time). TAVIMO_WERROR makes every warning an error, that one included.
add_compile_options(-Wall -Wextra -Wpedantic)
if(TAVIMO_WERROR)
  add_compile_options(-Werror)
else()
  add_compile_options(-Werror=switch)
endif()
