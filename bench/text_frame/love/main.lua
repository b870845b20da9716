-- The LÖVE side of bench/text_frame.sh: the picture of ../../sprite_frame/love (a scrolling tile
-- map, one sprite batch, 1,000 swaying sprites of 32 x 32, one draw call each) with the 40 lines
-- of 30 characters of ../velto printed over it by love.graphics.print, in the same 8 x 8 font at
-- size 8 (ega_8x8.ttf, which the benchmark copies here from the build). After a warm-up it counts
-- frames for a while, prints the wall and CPU milliseconds per frame, and quits.
local WARMUP, MEASURE = tonumber(os.getenv("WARMUP") or "3"), tonumber(os.getenv("MEASURE") or "10")

local ball, map, font
local rest = {}
local sprites = {}
local clock = 0
local frames, wall0, cpu0 = 0, nil, nil

function love.load()
    ball = love.graphics.newImage("sprite.png")
    ball:setFilter("nearest", "nearest")
    local tiles = love.graphics.newImage("tiles.png")
    tiles:setFilter("nearest", "nearest")
    local quads = {}
    for t = 0, 3 do quads[t + 1] = love.graphics.newQuad(t * 32, 0, 32, 32, 128, 32) end
    map = love.graphics.newSpriteBatch(tiles, 40 * 15, "static")
    for r = 0, 14 do
        for c = 0, 39 do
            local id = 1 + (c * 3 + r * 5 + (c * r) % 7) % 4
            map:add(quads[id], c * 32, r * 32)
        end
    end
    for i = 0, 999 do
        sprites[i + 1] = {x = (i % 40) * 16, y = math.floor(i / 40) * 18}
    end
    font = love.graphics.newFont("ega_8x8.ttf", 8)
    font:setFilter("nearest", "nearest")
    for r = 0, 39 do rest[r] = string.char(65 + r % 26) .. ": the quick brown fox jumps." end
end

function love.update(dt)
    clock = clock + dt
    local now = love.timer.getTime()
    if wall0 == nil and clock >= WARMUP then
        wall0, cpu0, frames = now, os.clock(), 0
    elseif wall0 ~= nil and now - wall0 >= MEASURE then
        local wall, cpu = now - wall0, os.clock() - cpu0
        print(string.format("love frames=%d wall_ms_per_frame=%.3f cpu_ms_per_frame=%.3f fps=%.1f",
                            frames, wall * 1000 / frames, cpu * 1000 / frames, frames / wall))
        io.stdout:flush()
        love.event.quit()
    end
end

function love.draw()
    local scroll = math.floor(clock * 60) % 640
    love.graphics.draw(map, -scroll, 0)
    local sway = clock * 2
    for i = 1, #sprites do
        local s = sprites[i]
        love.graphics.draw(ball, s.x + 40 * math.sin(sway + i), s.y + 30 * math.cos(sway + i))
    end
    -- The first character counts the frames, as on the VeltoPlayer side; one line every 10 rows.
    love.graphics.setFont(font)
    local c = string.char(65 + frames % 26)
    for r = 0, 39 do love.graphics.print(c .. rest[r], 0, r * 10) end
    frames = frames + 1
end
