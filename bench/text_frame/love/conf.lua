-- The LÖVE side of bench/text_frame.sh: a 640 x 480 window without vsync.
function love.conf(t)
    t.window.title = "Text Frame"
    t.window.width = 640
    t.window.height = 480
    t.window.vsync = 0
    t.modules.audio = false
    t.modules.sound = false
    t.modules.joystick = false
    t.modules.physics = false
end
