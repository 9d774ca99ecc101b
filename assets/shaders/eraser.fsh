// Signature canvas: the canvas starts as transparent white and the eraser paints opaque
// white, so white means "no ink". The ink amount is read from how far a texel is from
// white (and never exceeds its alpha); the ink colour is what remains after taking the
// white out. Output is premultiplied, like every sprite.
precision mediump float;

varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;

uniform sampler2D u_texture;

void main() {
    vec4 texel = texture2D(u_texture, v_texCoord);
    float lightness = dot(texel.rgb, vec3(0.299, 0.587, 0.114));
    // Ink is dark: anything at most 20 % light counts as full ink.
    float amount = clamp((1.0 - lightness) * 1.25, 0.0, 1.0);
    float alpha = min(texel.a, amount);
    vec3 ink = amount > 0.0 ? clamp((texel.rgb - vec3(1.0 - amount)) / amount, 0.0, 1.0) : vec3(0.0);
    gl_FragColor = v_color * vec4(ink * alpha, alpha);
}
