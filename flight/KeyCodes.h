#pragma once
// The key codes the simulation and its view speak: the render view turns Qt's keys into these, the
// simulation step reads them from its pending key. Letters and digits are their upper-case characters.
namespace vk {
constexpr int Escape = 0x1B;
constexpr int Space = 0x20;
constexpr int PageUp = 0x21;
constexpr int PageDown = 0x22;
constexpr int Home = 0x24;
constexpr int Left = 0x25;
constexpr int Up = 0x26;
constexpr int Right = 0x27;
constexpr int Down = 0x28;
constexpr int Delete = 0x2E;
constexpr int Numpad1 = 0x61;
constexpr int F4 = 0x73;
} // namespace vk
