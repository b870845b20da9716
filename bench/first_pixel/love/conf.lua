-- The LÖVE side of the first-pixel measure of bench/startup.sh: a 640 x 480 window with only the
-- modules a drawing needs.
function love.conf(t)
    t.window.title = "First Pixel"
    t.window.width = 640
    t.window.height = 480
    t.modules.audio = false
    t.modules.sound = false
    t.modules.joystick = false
    t.modules.physics = false
end
