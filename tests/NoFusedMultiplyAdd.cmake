# Fails when PROGRAM holds a fused multiply-add (64-bit Arm's fmadd, fmsub,
# fnmadd, fnmsub, fmla, fmls; x86's vfmadd and its kin), listing them: the
# project's code rounds each product before it is added
# (cmake/FloatingPoint.cmake), so that it computes the same on every processor.
# Usage: cmake -DOBJDUMP=objdump -DPROGRAM=path -P NoFusedMultiplyAdd.cmake
execute_process(COMMAND ${OBJDUMP} --disassemble --no-show-raw-insn ${PROGRAM}
    OUTPUT_VARIABLE code RESULT_VARIABLE failed)
# GNU objdump puts a tab after an instruction's address, llvm-objdump spaces
# and a tab.
if(failed OR NOT code MATCHES "\n[ ]*[0-9a-f]+:[ ]*\t")
    message(FATAL_ERROR "${OBJDUMP} could not disassemble ${PROGRAM}")
endif()
string(REGEX MATCHALL "[^\n]*:[ ]*\t(fn?madd|fn?msub|fml[as]|vfn?m(add|sub)[a-z0-9]*|vfm(addsub|subadd)[a-z0-9]*)[ \t.][^\n]*"
    fused "${code}")
if(fused)
    list(LENGTH fused count)
    list(SUBLIST fused 0 10 shown)
    list(JOIN shown "\n" listed)
    message(FATAL_ERROR "${PROGRAM} has ${count} fused multiply-add(s), the first:\n${listed}")
endif()
