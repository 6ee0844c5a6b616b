#pragma once
// The string-table texts the model pages share (German built in; language packs replace them).
void RegisterPageStrings();
