-- The LÖVE side of the first-pixel measure of bench/startup.sh: every frame filled with AA0000,
-- the colour the VeltoPlayer side's CLS 4 fills its screen with.
function love.draw()
    love.graphics.clear(0xAA / 255, 0, 0)
end
