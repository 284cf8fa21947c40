# Runs the generator and its checker on a few small files:
#   cmake -DGEN=path/to/morvel-gen -DCHECK=path/to/morvel-gen-check -DDIR=scratch -P gen_check.cmake
foreach(v GEN CHECK DIR)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "${v} is not set")
  endif()
endforeach()
file(MAKE_DIRECTORY "${DIR}")

function(generate out)
  execute_process(COMMAND "${GEN}" ${ARGN} OUTPUT_FILE "${out}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "morvel-gen ${ARGN} failed: ${rc}")
  endif()
endfunction()

function(check)
  execute_process(COMMAND "${CHECK}" ${ARGN} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "morvel-gen-check ${ARGN} failed")
  endif()
endfunction()

# Realistic content: layout, rates, ranges.
generate("${DIR}/a.txt" --seed 7 20000)
check(20000 "${DIR}/a.txt")

# Same seed, same bytes; another seed, other bytes.
generate("${DIR}/b.txt" --seed 7 20000)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${DIR}/a.txt" "${DIR}/b.txt"
                RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  message(FATAL_ERROR "the same seed gave different files")
endif()
generate("${DIR}/b.txt" --seed 8 20000)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${DIR}/a.txt" "${DIR}/b.txt"
                RESULT_VARIABLE same)
if(same EQUAL 0)
  message(FATAL_ERROR "two seeds gave the same file")
endif()

# Another latest date moves the dates with it.
generate("${DIR}/b.txt" --today 20100615 8000)
check(--today 20100615 8000 "${DIR}/b.txt")

# Amounts run through 00000..99999 and wrap.
generate("${DIR}/b.txt" --adversarial-amounts 100010)
check(--adversarial-amounts 100010 "${DIR}/b.txt")

# A different impossible date in every record.
generate("${DIR}/b.txt" --adversarial-dates 20000)
check(--adversarial-dates 20000 "${DIR}/b.txt")

# An invalid text of its own in every date and value field of every record.
generate("${DIR}/b.txt" --adversarial-fields 9000)
check(--adversarial-fields 9000 "${DIR}/b.txt")

# A digit 0-5 in every one-character code column, in range or not.
generate("${DIR}/b.txt" --unlisted-codes 9000)
check(--unlisted-codes 9000 "${DIR}/b.txt")

file(REMOVE "${DIR}/a.txt" "${DIR}/b.txt")
