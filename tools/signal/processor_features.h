// What the processor the tool runs on offers beyond the SSE2 it requires, asked once.
#pragma once

namespace tool {

// Whether the processor has AVX and the system keeps its registers: the kernels that have an
// AVX form use it then, for twice the work per instruction.
bool HasAvx();

}  // namespace tool
